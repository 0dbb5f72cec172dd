/*
 * Checks how SetParameter stores or refuses a value, at two levels. The handler run on a record
 * the test owns lets every field be compared afterwards, and a whole component shows what the host
 * sees: the boolean result and the last error. Shared tables of accepted values, rejected values
 * and starting records drive most of the loops. Setting names must match exactly, and any other
 * name succeeds without effect. The test with huge strings needs memory mapping and is built just
 * where that header exists.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "addin/component_host.h"
#include "addin/device_table.h"
#include "addin/driver_methods.h"
#include "common/driver_error.h"
#include "settings/setting_cases.h"
#include "support/host_fixture.h"

namespace quorin {
namespace {

using testing::AcceptedValues;
using testing::ComponentHost;
using testing::Describe;
using testing::MakeVariant;
using testing::RejectedValues;
using testing::SameSettings;
using testing::StartingRecords;
using testing::StoredValue;
using testing::Utf8;

// The check that no other field changed walks this list, so a new setting has to be added here or
// a stray change to it goes unnoticed.
constexpr std::u16string_view kSettingNames[] = {u"ComPort", u"BaudRate", u"FeedLines",
                                                 u"LineLength", u"CutPaper"};

// Runs the SetParameter handler on a record of the test's own, the way the dispatcher does, so
// the record can be read back after each value.
class SetParameterOnRecord {
public:
    // Works on its own copy, so the caller's start record stays unchanged for the comparison.
    explicit SetParameterOnRecord(DriverSettings start) : settings(std::move(start)) {}

    void Run(std::vector<tVariant>& args) {
        // No link services are passed, because storing a setting opens no port.
        MethodCall call{&memory, settings, devices, true, nullptr, args.data()};
        SetParameterMethod(call);
    }

    void Run(std::u16string_view name, const testing::HostValue& value) {
        // Separate stores: a second string in one vector could move the first one's characters.
        testing::VariantStrings nameStorage;
        testing::VariantStrings valueStorage;
        std::vector<tVariant> args{testing::StringVariant(name, nameStorage),
                                   MakeVariant(value, valueStorage)};
        Run(args);
    }

    testing::CountingMemoryManager memory;
    DriverSettings settings;
    DeviceTable devices;
};

TEST(SetParameter, StoresEveryAcceptedValueInCanonicalFormAndTouchesNoOtherField) {
    for (const auto& accepted : AcceptedValues()) {
        // Several starting records are used because a value equal to the one already stored would
        // not show that anything was written.
        for (const DriverSettings& start : StartingRecords()) {
            SCOPED_TRACE(Utf8(accepted.setting) + " = " + Describe(accepted.value) + " from " +
                         Utf8(start.ComPort));
            SetParameterOnRecord handler(start);
            ASSERT_NO_THROW(handler.Run(accepted.setting, accepted.value));
            // The stored form can differ from what was sent: "com12", for instance, is kept as
            // "COM12".
            EXPECT_EQ(Utf8(StoredValue(handler.settings, accepted.setting)), Utf8(accepted.stored));

            for (const std::u16string_view other : kSettingNames) {
                if (other == accepted.setting) continue;
                EXPECT_EQ(Utf8(StoredValue(handler.settings, other)),
                          Utf8(StoredValue(start, other)))
                    << Utf8(other) << " changed";
            }
        }
    }
}

TEST(SetParameter, RejectedValueRaisesItsMessageAndLeavesTheWholeRecord) {
    for (const auto& rejected : RejectedValues()) {
        for (const DriverSettings& start : StartingRecords()) {
            SCOPED_TRACE(Utf8(rejected.setting) + " = " + Describe(rejected.value) + " from " +
                         Utf8(start.ComPort));
            SetParameterOnRecord handler(start);
            try {
                handler.Run(rejected.setting, rejected.value);
                // Reached only when Run did not throw, so a value accepted by mistake fails the
                // test and does not slip past the catch.
                ADD_FAILURE() << "the value was accepted";
            } catch (const DriverError& error) {
                EXPECT_EQ(Utf8(error.message()), Utf8(rejected.message));
                EXPECT_EQ(error.code(), -1);
            }
            // Stands outside the try block and compares all the settings, so a value partly
            // written before the throw would show.
            EXPECT_TRUE(SameSettings(handler.settings, start));
        }
    }
}

TEST(SetParameter, HostSeesSuccessAndAClearedLastErrorForEveryAcceptedValue) {
    for (const auto& accepted : AcceptedValues()) {
        SCOPED_TRACE(Utf8(accepted.setting) + " = " + Describe(accepted.value));
        // A new component for each value, so no setting or error carries over from the one before.
        ComponentHost host;
        // A failure first, so the clearing of the last error shows.
        std::vector<tVariant> actionArgs{testing::EmptyVariant()};
        host.Call(ComponentHost::kDoAdditionalAction, actionArgs);
        // Guards the setup: without a failure on record, the 0 expected below would prove nothing.
        ASSERT_EQ(host.GetLastError().code, -1);

        testing::VariantStrings storage;
        EXPECT_TRUE(host.SetParameter(accepted.setting, MakeVariant(accepted.value, storage)));
        const auto lastError = host.GetLastError();
        EXPECT_EQ(lastError.code, 0);
        EXPECT_EQ(Utf8(lastError.message), "");
    }
}

TEST(SetParameter, HostSeesFalseAndTheExactMessageForEveryRejectedValue) {
    for (const auto& rejected : RejectedValues()) {
        SCOPED_TRACE(Utf8(rejected.setting) + " = " + Describe(rejected.value));
        ComponentHost host;
        testing::VariantStrings storage;
        // A refused value is not an exception to the host: the call returns false and the reason
        // is read separately.
        EXPECT_FALSE(host.SetParameter(rejected.setting, MakeVariant(rejected.value, storage)));
        const auto lastError = host.GetLastError();
        EXPECT_EQ(lastError.code, -1);
        EXPECT_EQ(Utf8(lastError.message), Utf8(rejected.message));
        // The message stays until the next driver method runs.
        EXPECT_EQ(Utf8(host.GetLastError().message), Utf8(rejected.message));
    }
}

TEST(SetParameter, RussianMethodNameReachesTheSameHandler) {
    ComponentHost host;
    // The name is written wholly in capitals and must still give the index of SetParameter,
    // whereas setting names have to match in case.
    const long index =
        host.component.FindMethod(reinterpret_cast<const WCHAR_T*>(u"УСТАНОВИТЬПАРАМЕТР"));
    ASSERT_EQ(index, ComponentHost::kSetParameter);
    testing::VariantStrings storage;
    EXPECT_FALSE(host.SetParameter(u"FeedLines", testing::Int32Variant(100)));
    EXPECT_EQ(Utf8(host.GetLastError().message), Utf8(testing::kOutOfRange + u"100"));
}

// Only the five exact names are settings; any other name is the host's own business and its
// value is not even looked at, so a value no setting could take passes unnoticed.
TEST(SetParameter, OtherNamesAreIgnoredWithoutReadingTheValue) {
    // The explicit length 11 keeps the null character after LineLength as part of the name, so a
    // comparison that stopped at the null would wrongly match.
    const std::u16string_view otherNames[] = {
        u"comport",   u"COMPORT",  u"Speed",     u"ComPort ",
        u" ComPort",  u"Baudrate", u"feedLines", std::u16string_view(u"LineLength\0", 11),
        u"CutPaper1", u"",         u"Порт"};
    testing::VariantStrings storage;
    tVariant unreadable[] = {MakeVariant(testing::Date(), storage), testing::DoubleVariant(0.5)};
    // A string whose characters are missing: reading it would fail.
    unreadable[1].vt = VTYPE_PWSTR;
    // With a null pointer and a claimed length of 5, any attempt to read the characters would show
    // up as a failure.
    unreadable[1].pwstrVal = nullptr;
    unreadable[1].wstrLen = 5;

    for (const std::u16string_view name : otherNames) {
        for (const tVariant& value : unreadable) {
            SCOPED_TRACE("name \"" + Utf8(name) + "\" value type " + std::to_string(value.vt));
            for (const DriverSettings& start : StartingRecords()) {
                SetParameterOnRecord handler(start);
                testing::VariantStrings nameStorage;
                std::vector<tVariant> args{testing::StringVariant(name, nameStorage), value};
                EXPECT_NO_THROW(handler.Run(args));
                EXPECT_TRUE(SameSettings(handler.settings, start));
            }
            ComponentHost host;
            // The host gets true for an unknown name, the same answer as for a stored value.
            EXPECT_TRUE(host.SetParameter(name, value));
            EXPECT_EQ(host.GetLastError().code, 0);
        }
    }
}

#if __has_include(<sys/mman.h>)
// A host string that claims 100 million characters of which only the first page can be read; the
// rest is reserved but unreadable, so reading it stops the test with a fault.
class StringWithAnUnreadableTail {
public:
    // At two bytes a character this reserves 200,000,000 bytes, plus one page.
    static constexpr size_t kClaimedLength = 100'000'000;

    explicit StringWithAnUnreadableTail(std::u16string_view head, char16_t filler) {
        page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        bytes_ = kClaimedLength * sizeof(char16_t) + page_;
        // PROT_NONE reserves addresses with no access at all; the next step opens the first page
        // for reading and writing.
        memory_ = mmap(nullptr, bytes_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // mmap reports failure with MAP_FAILED, not null, so the destructor tests for the same
        // value. If mprotect fails instead, the mapping exists and is still released there.
        if (memory_ == MAP_FAILED || mprotect(memory_, page_, PROT_READ | PROT_WRITE) != 0) {
            ADD_FAILURE() << "no memory to reserve";
            return;
        }
        auto* units = static_cast<char16_t*>(memory_);
        // Fills the readable page first and then lays the head over it, so "com" with filler 9
        // reads as "com999...". On a 4096-byte page that is 2048 characters.
        std::fill(units, units + page_ / sizeof(char16_t), filler);
        std::copy(head.begin(), head.end(), units);
    }
    ~StringWithAnUnreadableTail() {
        if (memory_ != MAP_FAILED) munmap(memory_, bytes_);
    }
    // A copy would unmap the same memory a second time.
    StringWithAnUnreadableTail(const StringWithAnUnreadableTail&) = delete;
    StringWithAnUnreadableTail& operator=(const StringWithAnUnreadableTail&) = delete;

    // The variant points into this object's memory, so the object has to outlive the call that
    // uses it.
    tVariant variant() const {
        tVariant value = testing::EmptyVariant();
        value.vt = VTYPE_PWSTR;
        value.pwstrVal = static_cast<WCHAR_T*>(memory_);
        value.wstrLen = static_cast<uint32_t>(kClaimedLength);
        return value;
    }

private:
    void* memory_ = MAP_FAILED;
    size_t page_ = 0;
    size_t bytes_ = 0;
};

// A value is read no further than its refusal needs, so a host that sends a huge one waits no
// longer for the answer than for a short one, and the message quotes 64 characters of it.
TEST(SetParameter, AHugeValueIsRefusedFromItsFirstCharacters) {
    // The message quotes 64 characters and marks the cut with an ellipsis. For "com" followed by
    // nines the quote holds the nines alone, as the port number is the part refused.
    const std::u16string quotedNines = std::u16string(64, u'9') + u"…";
    const struct {
        std::u16string_view setting;
        std::u16string_view head;
        std::u16string message;
    } cases[] = {
        {u"FeedLines", u"", testing::kInvalidNumber + quotedNines},
        {u"BaudRate", u"", testing::kInvalidNumber + quotedNines},
        {u"LineLength", u"", testing::kInvalidNumber + quotedNines},
        {u"ComPort", u"com", testing::kInvalidNumber + quotedNines},
        {u"ComPort", u"/dev/", testing::kPortFormat},
        {u"ComPort", u"PORT", testing::kPortFormat},
        {u"CutPaper", u"", testing::kCutPaperBoolean},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.setting) + " = " + Utf8(c.head) + "...");
        const StringWithAnUnreadableTail value(c.head, u'9');
        ComponentHost host;
        EXPECT_FALSE(host.SetParameter(c.setting, value.variant()));
        EXPECT_EQ(Utf8(host.GetLastError().message), Utf8(c.message));
    }

    // A name that is no setting is passed over just as quickly.
    const StringWithAnUnreadableTail name(u"FeedLines", u'x');
    ComponentHost host;
    testing::VariantStrings storage;
    std::vector<tVariant> args{name.variant(), testing::StringVariant(u"5", storage)};
    // The name begins with FeedLines but runs on, so it matches no setting. The value "5" is
    // ignored and the call succeeds.
    const tVariant result = host.Call(ComponentHost::kSetParameter, args);
    EXPECT_TRUE(result.vt == VTYPE_BOOL && result.bVal);
    EXPECT_EQ(host.GetLastError().code, 0);
}
#endif

TEST(SetParameter, EmptyOrNullNameIsIgnored) {
    testing::VariantStrings storage;
    // An empty or null name counts as no setting, so -1 is not examined. A name of another type is
    // refused, as the next test shows.
    for (const tVariant& name : {testing::EmptyVariant(), MakeVariant(testing::Null(), storage)}) {
        SetParameterOnRecord handler(DriverSettings{});
        std::vector<tVariant> args{name, testing::Int32Variant(-1)};
        EXPECT_NO_THROW(handler.Run(args));
        EXPECT_TRUE(SameSettings(handler.settings, DriverSettings{}));
    }
}

TEST(SetParameter, NameThatIsNotAStringIsRefused) {
    ComponentHost host;
    std::vector<tVariant> args{testing::Int32Variant(4), testing::Int32Variant(9600)};
    // Neither number is converted: 4 does not become a name, and the call fails before 9600 is
    // considered.
    const tVariant result = host.Call(ComponentHost::kSetParameter, args);
    EXPECT_EQ(result.vt, VTYPE_BOOL);
    EXPECT_FALSE(result.bVal);
    const auto lastError = host.GetLastError();
    EXPECT_EQ(lastError.code, -1);
    EXPECT_EQ(Utf8(lastError.message), Utf8(testing::kStringExpected));
}

TEST(SetParameter, ValuesOfOneSettingFollowEachOtherAndARejectionKeepsTheLastAccepted) {
    SetParameterOnRecord handler(DriverSettings{});
    handler.Run(u"BaudRate", testing::Str(u"9600"));
    EXPECT_THROW(handler.Run(u"BaudRate", testing::Str(u"115201")), DriverError);
    EXPECT_EQ(handler.settings.BaudRate, 9600u);
    // A floating-point value is accepted when it is whole, while 19200.5 below is refused and not
    // rounded.
    handler.Run(u"BaudRate", testing::Dbl(19200.0));
    EXPECT_EQ(handler.settings.BaudRate, 19200u);
    EXPECT_THROW(handler.Run(u"BaudRate", testing::Dbl(19200.5)), DriverError);
    EXPECT_EQ(handler.settings.BaudRate, 19200u);

    handler.Run(u"ComPort", testing::Str(u"com12"));
    EXPECT_THROW(handler.Run(u"ComPort", testing::Str(u"COM0")), DriverError);
    EXPECT_THROW(handler.Run(u"ComPort", testing::Str(u"LPT1")), DriverError);
    // Both refused ports, one with the number 0 and one with another prefix, leave the earlier
    // COM12 in place.
    EXPECT_EQ(Utf8(handler.settings.ComPort), "COM12");
}

// Cutting with too short a feed is refused only when a connection is made, not when stored.
TEST(SetParameter, CutterWithShortFeedIsStoredAndRefusedOnlyByTheCutterCheck) {
    SetParameterOnRecord handler(DriverSettings{});
    handler.Run(u"CutPaper", testing::Bool(true));
    handler.Run(u"FeedLines", testing::I32(3));
    EXPECT_TRUE(handler.settings.CutPaper);
    EXPECT_EQ(handler.settings.FeedLines, 3u);
    try {
        // SetParameter took both values without complaint, as each is valid alone; this separate
        // check looks at them together. Refusing earlier would make the result depend on the order
        // in which the host sets them.
        CheckCutterFeed(handler.settings);
        ADD_FAILURE() << "a cutter with three fed lines passed";
    } catch (const DriverError& error) {
        EXPECT_EQ(Utf8(error.message()), "Для отрезки установите протяжку не менее 7 строк");
    }
    // Seven is the smallest feed the message allows, and it passes.
    handler.Run(u"FeedLines", testing::I32(7));
    EXPECT_NO_THROW(CheckCutterFeed(handler.settings));
}

}  // namespace
}  // namespace quorin
