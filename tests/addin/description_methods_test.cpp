/*
 * Checks the component's descriptive methods as the host sees them: the driver description, the
 * settings description, the additional actions, and the language that the first two follow. Each
 * test drives its own ComponentHost, so settings, language and last error start fresh. Expected
 * settings text comes from BuildSettingsSchema, with fixed lengths beside it to catch a change
 * that would alter both sides alike. The language tests read both descriptions after a
 * notification and require them to agree. Where host memory is refused, the refusal is lifted
 * before the last error is read.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "addin/component_host.h"
#include "settings/setting_cases.h"
#include "settings/settings_schema.h"
#include "support/host_fixture.h"

namespace quorin {
namespace {

using testing::ComponentHost;
using testing::EmptyVariant;
using testing::Utf8;
using testing::VariantText;

constexpr std::u16string_view kRussianDescription = u"Печать чеков на ЗОРМ через COM";
constexpr std::u16string_view kEnglishDescription = u"Receipt printing on Quorin ZORM over COM";

// Only the pointer type changes; nothing is copied, so the text must outlive the call. Null stays
// null, which the language cases rely on.
const WCHAR_T* HostString(const char16_t* text) { return reinterpret_cast<const WCHAR_T*>(text); }

// Everything GetDescription writes, read back the way the host reads it.
struct Description {
    std::u16string name;
    std::u16string description;
    std::u16string equipmentType;
    int32_t revision = 0;
    // This flag and the next start opposite to the values expected of them, so one left unset
    // would fail the check.
    bool fourth = true;
    bool fifth = false;
    std::u16string last;
};

Description ReadDescription(ComponentHost& host) {
    std::vector<tVariant> args(7, EmptyVariant());
    const tVariant result = host.Call(ComponentHost::kGetDescription, args);
    EXPECT_EQ(result.vt, VTYPE_BOOL);
    EXPECT_TRUE(result.bVal);
    // The types are checked because the number and the flags are read straight from the variant's
    // members, which mean something only under the matching type.
    EXPECT_EQ(args[3].vt, VTYPE_I4);
    EXPECT_EQ(args[4].vt, VTYPE_BOOL);
    EXPECT_EQ(args[5].vt, VTYPE_BOOL);
    return {VariantText(args[0]), VariantText(args[1]), VariantText(args[2]), args[3].lVal,
            args[4].bVal,         args[5].bVal,         VariantText(args[6])};
}

// Holds what must be the same in either language. The description text is left out, so each caller
// compares that itself.
void ExpectSharedDescriptionFields(const Description& description) {
    EXPECT_EQ(Utf8(description.name), "Quorin ZORM (COM)");
    EXPECT_EQ(Utf8(description.equipmentType), "ПринтерЧеков");
    EXPECT_EQ(description.revision, 2004);
    EXPECT_FALSE(description.fourth);
    EXPECT_TRUE(description.fifth);
    EXPECT_EQ(Utf8(description.last), "");
}

TEST(GetDescription, NewComponentDescribesItselfInRussian) {
    ComponentHost host;
    const Description description = ReadDescription(host);
    ExpectSharedDescriptionFields(description);
    EXPECT_EQ(Utf8(description.description), Utf8(kRussianDescription));
    EXPECT_EQ(host.GetLastError().code, 0);
}

TEST(GetDescription, EnglishLocaleChangesOnlyTheDescriptionText) {
    ComponentHost host;
    host.component.SetLocale(HostString(u"en_US"));
    const Description description = ReadDescription(host);
    ExpectSharedDescriptionFields(description);
    EXPECT_EQ(Utf8(description.description), Utf8(kEnglishDescription));
}

TEST(GetDescription, RefusedHostMemoryIsReportedAsTheMemoryFailure) {
    ComponentHost host;
    // One allocation is allowed: it goes to the name in args[0], and the second, for the
    // description in args[1], is refused. That is why the first is filled and the other still
    // empty.
    host.memory.RefuseAfter(1);
    std::vector<tVariant> args(7, EmptyVariant());
    const tVariant result = host.Call(ComponentHost::kGetDescription, args);
    EXPECT_EQ(result.vt, VTYPE_BOOL);
    EXPECT_FALSE(result.bVal);
    // What was written before the failure stays written.
    EXPECT_EQ(Utf8(VariantText(args[0])), "Quorin ZORM (COM)");
    EXPECT_EQ(args[1].vt, VTYPE_EMPTY);
    // GetLastError returns its message in host memory too, so it could not deliver the text while
    // allocations were refused.
    host.memory.AcceptAll();
    const auto lastError = host.GetLastError();
    EXPECT_EQ(lastError.code, -1);
    EXPECT_EQ(Utf8(lastError.message), "Ошибка выделения памяти 1С");
}

TEST(GetParameters, HandsTheHostTheSettingsDescriptionInItsLanguage) {
    ComponentHost host;
    const std::u16string russian = host.GetParameters();
    // The exact length ties the test to the setting table: a longer caption or another offered
    // width changes it. The Russian captions and the automatic width label come to 102 characters
    // and the English ones to 89, which accounts for 839 against 826.
    EXPECT_EQ(russian.size(), 839u);
    EXPECT_EQ(russian, BuildSettingsSchema(true));
    // The allocation is counted in bytes and includes the terminator: 840 units of two bytes make
    // 1680.
    EXPECT_EQ(host.memory.lastSize(), (839u + 1) * 2);

    host.component.SetUserInterfaceLanguageCode(HostString(u"en"));
    const std::u16string english = host.GetParameters();
    EXPECT_EQ(english.size(), 826u);
    EXPECT_EQ(english, BuildSettingsSchema(false));
}

TEST(GetParameters, AnnouncesTheFixedDefaultsWhateverTheCurrentSettings) {
    ComponentHost host;
    const std::u16string before = host.GetParameters();
    testing::VariantStrings storage;
    // All five settings get an accepted value that differs from the default, so a description
    // built from the current record would differ from the first one. ASSERT stops the test if a
    // value is rejected, since the comparison would then prove less.
    ASSERT_TRUE(host.SetParameter(u"ComPort", testing::StringVariant(u"COM3", storage)));
    ASSERT_TRUE(host.SetParameter(u"BaudRate", testing::Int32Variant(9600)));
    ASSERT_TRUE(host.SetParameter(u"CutPaper", testing::BoolVariant(true)));
    ASSERT_TRUE(host.SetParameter(u"FeedLines", testing::Int32Variant(12)));
    ASSERT_TRUE(host.SetParameter(u"LineLength", testing::Int32Variant(48)));
    const std::u16string after = host.GetParameters();
    EXPECT_EQ(after, before);
    // The port is now COM3, yet the announced default must still be COM7.
    EXPECT_NE(after.find(u"DefaultValue=\"COM7\""), std::u16string::npos);
}

TEST(GetParameters, RefusedHostMemoryIsReportedAsTheMemoryFailure) {
    ComponentHost host;
    host.memory.RefuseAfter(0);
    std::vector<tVariant> args{EmptyVariant()};
    const tVariant result = host.Call(ComponentHost::kGetParameters, args);
    EXPECT_FALSE(result.bVal);
    // The argument must stay empty on failure, so the host is not given a partial text.
    EXPECT_EQ(args[0].vt, VTYPE_EMPTY);
    host.memory.AcceptAll();
    EXPECT_EQ(Utf8(host.GetLastError().message), "Ошибка выделения памяти 1С");
}

TEST(AdditionalActions, NoneAreOffered) {
    ComponentHost host;
    std::vector<tVariant> args{EmptyVariant()};
    const tVariant result = host.Call(ComponentHost::kGetAdditionalActions, args);
    EXPECT_EQ(result.vt, VTYPE_BOOL);
    EXPECT_TRUE(result.bVal);
    EXPECT_EQ(Utf8(VariantText(args[0])), "");
    // An empty string still takes an allocation of two bytes, the terminator alone.
    EXPECT_EQ(host.memory.lastSize(), 2u);
    EXPECT_EQ(host.GetLastError().code, 0);
}

TEST(AdditionalActions, AnyActionFailsWithoutItsNameBeingRead) {
    testing::VariantStrings storage;
    tVariant unreadable = EmptyVariant();
    unreadable.vt = 7;
    const tVariant actions[] = {testing::StringVariant(u"OpenCashDrawer", storage),
                                testing::StringVariant(u"", storage), EmptyVariant(),
                                testing::Int32Variant(1), unreadable};
    // The actions range from a plausible name to a type that is not a string. All must give the
    // same message; an argument that was read first would bring a complaint about its type
    // instead. A new component for each one keeps an earlier error from passing for this one.
    for (const tVariant& action : actions) {
        SCOPED_TRACE("action of type " + std::to_string(action.vt));
        ComponentHost host;
        std::vector<tVariant> args{action};
        const tVariant result = host.Call(ComponentHost::kDoAdditionalAction, args);
        EXPECT_EQ(result.vt, VTYPE_BOOL);
        EXPECT_FALSE(result.bVal);
        const auto lastError = host.GetLastError();
        EXPECT_EQ(lastError.code, -1);
        EXPECT_EQ(Utf8(lastError.message), "Дополнительных действий нет");
    }
}

// The language the component speaks, seen through both methods that follow it.
bool SpeaksRussian(ComponentHost& host) {
    const std::u16string description = host.DescriptionText();
    const std::u16string schema = host.GetParameters();
    const bool russian = description == kRussianDescription;
    // Text that is not Russian must be exactly the English one; otherwise a broken description
    // would simply count as English.
    EXPECT_TRUE(russian || description == kEnglishDescription) << Utf8(description);
    EXPECT_EQ(schema, BuildSettingsSchema(russian)) << "description and settings disagree";
    return russian;
}

enum class Notification { Locale, InterfaceLanguage };

void Notify(ComponentHost& host, Notification kind, const char16_t* code) {
    // The call goes through the base class that declares each notification, as the host would make
    // it, and not through the component's own type.
    if (kind == Notification::Locale) {
        static_cast<LocaleBase&>(host.component).SetLocale(HostString(code));
    } else {
        static_cast<UserLanguageBase&>(host.component)
            .SetUserInterfaceLanguageCode(HostString(code));
    }
}

struct LanguageCase {
    const char16_t* code;
    std::optional<bool> russian;  // none: the language stays as it was
};

TEST(Language, EachCodeSelectsTheLanguageThroughEitherNotificationFromEitherStart) {
    // In these cases a code beginning with Latin "ru" in any letter case gives Russian, and any
    // other code that is not empty gives English, a lone "r" included. Empty and null change
    // nothing.
    const LanguageCase cases[] = {
        {u"ru", true},           {u"RU", true},    {u"Ru", true},  {u"rU", true},
        {u"ru_RU", true},        {u"ru-RU", true}, {u"rus", true}, {u"en_US", false},
        {u"en", false},          {u"uk", false},   {u"kk", false}, {u"be", false},
        {u"ру", false},  // Cyrillic letters
        {u"r", false},           {u"R", false},    {u"x", false},  {u"", std::nullopt},
        {nullptr, std::nullopt},
    };
    for (const LanguageCase& language : cases) {
        for (const Notification kind : {Notification::Locale, Notification::InterfaceLanguage}) {
            for (const bool startRussian : {true, false}) {
                // The 18 codes run through two notifications and two starting languages, 72
                // combinations, so a failure needs this label to be found. Null is named by hand
                // to keep it away from Utf8.
                SCOPED_TRACE("code " +
                             (language.code ? "\"" + Utf8(language.code) + "\"" : "null") +
                             (kind == Notification::Locale ? " as locale" : " as language") +
                             (startRussian ? " from Russian" : " from English"));
                ComponentHost host;
                // A new component already speaks Russian, so only the English start needs a
                // notification.
                if (!startRussian) host.component.SetLocale(HostString(u"en_US"));
                // The start is confirmed first; without that, a code that changes nothing could
                // not be told from one that selects the language.
                ASSERT_EQ(SpeaksRussian(host), startRussian);
                Notify(host, kind, language.code);
                // With no expected language, the answer must equal the starting one.
                EXPECT_EQ(SpeaksRussian(host), language.russian.value_or(startRussian));
            }
        }
    }
}

TEST(Language, LatestNotificationOfEitherKindWins) {
    ComponentHost host;
    Notify(host, Notification::Locale, u"en_US");
    EXPECT_FALSE(SpeaksRussian(host));
    Notify(host, Notification::InterfaceLanguage, u"ru");
    EXPECT_TRUE(SpeaksRussian(host));
    // A single letter counts as a code and selects English, unlike the empty and null codes at the
    // end, which leave the Russian chosen just before them.
    Notify(host, Notification::InterfaceLanguage, u"u");
    EXPECT_FALSE(SpeaksRussian(host));
    Notify(host, Notification::Locale, u"RU");
    EXPECT_TRUE(SpeaksRussian(host));
    Notify(host, Notification::Locale, u"");
    Notify(host, Notification::InterfaceLanguage, nullptr);
    EXPECT_TRUE(SpeaksRussian(host));
}

TEST(Language, FailureMessagesStayRussianInEnglish) {
    ComponentHost host;
    Notify(host, Notification::Locale, u"en_US");
    // FeedLines accepts 0 to 99, so 100 is the first value out of range. The message must come in
    // Russian although the component was switched to English.
    EXPECT_FALSE(host.SetParameter(u"FeedLines", testing::Int32Variant(100)));
    EXPECT_EQ(Utf8(host.GetLastError().message), "Число вне диапазона: 100");
}

}  // namespace
}  // namespace quorin
