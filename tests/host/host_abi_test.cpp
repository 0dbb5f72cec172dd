// Plays the host against the built add-in library: exports resolved by name, every call made
// through raw slot numbers and byte offsets.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "raw_component_test.h"

namespace rawhost {
namespace {

// Drives one component through the library's exports and through raw slots, and checks return
// values, variant types and texts, allocation counts and the stored last error. CallSlot names a
// part of the object and a slot in that part, while CallAsFunc and CallAsProc wrap the method-call
// slots. Tests that expect strings back call GiveMemory first, because the component builds those
// strings in the host's memory. A method that runs and fails says so in its boolean result and is
// then explained by LastError. A refused call returns false from the slot itself and leaves the
// last error as it was.
class HostAbi : public RawComponentTest {};

TEST_F(HostAbi, ExportsAnswerTheirFixedValues) {
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(library_.GetClassNames())),
              kClassName);
    EXPECT_EQ(library_.GetAttachType(), 2);
    // The answer stays 3 below, at and above that value, so it neither echoes the argument nor
    // takes the smaller of the two: 1 and 1000 both give 3.
    for (int32_t capabilities : {-1, 0, 1, 3, 1000}) {
        EXPECT_EQ(library_.SetPlatformCapabilities(capabilities), 3);
    }
}

TEST_F(HostAbi, ClassObjectIsCreatedOnlyForTheComponentNameInAnyCase) {
    struct Case {
        const char16_t* name;
        HostLong expected;
    };
    // The name must match as a whole apart from case. A trailing blank or one missing letter gives
    // 0, as do an empty and a null name.
    const Case cases[] = {
        {u"QuorinReceiptPrinter", 1},
        {u"QUORINRECEIPTPRINTER", 1},
        {u"quorinreceiptprinter", 1},
        {u"QuorinReceiptPrinter ", 0},
        {u"QuorinReceiptPrinte", 0},
        {u"", 0},
        {nullptr, 0},
    };
    for (const Case& c : cases) {
        void* created = nullptr;
        const uint16_t* name = reinterpret_cast<const uint16_t*>(c.name);
        EXPECT_EQ(library_.GetClassObject(name, &created), c.expected);
        // Ties the return value to the out pointer: 1 comes with an object, 0 leaves the pointer
        // null.
        EXPECT_EQ(created != nullptr, c.expected == 1);
        if (created != nullptr) {
            EXPECT_EQ(library_.DestroyObject(&created), 0);
        }
    }
}

TEST_F(HostAbi, ClassObjectRefusesAnOccupiedOrMissingOutPointer) {
    // The out pointer already holds a live object. Overwriting it would lose the host's only
    // handle to that object, so the export answers 0 and leaves the pointer alone.
    void* occupied = component_;
    EXPECT_EQ(library_.GetClassObject(Wide(kClassName), &occupied), 0);
    EXPECT_EQ(occupied, component_);
    EXPECT_EQ(library_.GetClassObject(Wide(kClassName), nullptr), 0);
}

TEST_F(HostAbi, DestroyObjectNullsTheHostPointerAndRefusesNothing) {
    void* nothing = nullptr;
    // A null address and the address of a null pointer are different inputs, and both give -1.
    EXPECT_EQ(library_.DestroyObject(nullptr), -1);
    EXPECT_EQ(library_.DestroyObject(&nothing), -1);
    EXPECT_EQ(library_.DestroyObject(&component_), 0);
    EXPECT_EQ(component_, nullptr);
}

TEST_F(HostAbi, DestructorSlotDestroysTheComponent) {
    void* second = nullptr;
    // A second object is used so that component_ stays alive and can show that destroying its
    // neighbour did not disturb it.
    ASSERT_EQ(library_.GetClassObject(Wide(kClassName), &second), 1);
    CallSlot<bool, void*>(second, kInitDone, kSetMemManager, memory_.object());
    DestroyThroughDestructorSlot(second);
    // The second object is freed (the sanitizer build would report it leaked); the first lives on.
    EXPECT_EQ((CallSlot<HostLong>(component_, kLanguageExtender, kGetNMethods)), 13);
}

TEST_F(HostAbi, InitDonePartSlots) {
    EXPECT_TRUE((CallSlot<bool, void*>(component_, kInitDone, kInit, nullptr)));
    // The null manager is offered before the real one, which shows that a refusal does not stop a
    // later SetMemManager from succeeding.
    EXPECT_FALSE((CallSlot<bool, void*>(component_, kInitDone, kSetMemManager, nullptr)));
    EXPECT_TRUE((CallSlot<bool, void*>(component_, kInitDone, kSetMemManager, memory_.object())));
    EXPECT_EQ((CallSlot<HostLong>(component_, kInitDone, kGetInfo)), 2000);
    CallSlot<void>(component_, kInitDone, kDone);
}

TEST_F(HostAbi, PropertySlotsReportNoProperties) {
    EXPECT_EQ((CallSlot<HostLong>(component_, kLanguageExtender, kGetNProps)), 0);
    EXPECT_EQ((CallSlot<HostLong, const uint16_t*>(component_, kLanguageExtender, kFindProp,
                                                   Wide(u"Port"))),
              -1);
    EXPECT_EQ((CallSlot<const uint16_t*, HostLong, HostLong>(component_, kLanguageExtender,
                                                             kGetPropName, 0, 0)),
              nullptr);
    // The slots get a valid variant, so their false answers cannot be put down to a null pointer.
    Variant value;
    EXPECT_FALSE((
        CallSlot<bool, HostLong, Variant*>(component_, kLanguageExtender, kGetPropVal, 0, &value)));
    EXPECT_FALSE((
        CallSlot<bool, HostLong, Variant*>(component_, kLanguageExtender, kSetPropVal, 0, &value)));
    EXPECT_FALSE((CallSlot<bool, HostLong>(component_, kLanguageExtender, kIsPropReadable, 0)));
    EXPECT_FALSE((CallSlot<bool, HostLong>(component_, kLanguageExtender, kIsPropWritable, 0)));
    // Method 4 is SetParameter, which takes two arguments, so parameter 1 exists; false here means
    // that it has no default value.
    EXPECT_FALSE((CallSlot<bool, HostLong, HostLong, Variant*>(component_, kLanguageExtender,
                                                               kGetParamDefValue, 4, 1, &value)));
}

TEST_F(HostAbi, RegisterExtensionAsHandsOverTheNameInHostMemory) {
    uint16_t* name = nullptr;
    // No memory has been given yet, so there is nowhere to put the name and the slot must answer
    // false.
    EXPECT_FALSE(
        (CallSlot<bool, uint16_t**>(component_, kLanguageExtender, kRegisterExtensionAs, &name)));
    GiveMemory();
    EXPECT_FALSE(
        (CallSlot<bool, uint16_t**>(component_, kLanguageExtender, kRegisterExtensionAs, nullptr)));
    ASSERT_TRUE(
        (CallSlot<bool, uint16_t**>(component_, kLanguageExtender, kRegisterExtensionAs, &name)));
    // Sizes are in bytes and include the terminator: the class name has 20 UTF-16 units, so (20 +
    // 1) * 2 = 42.
    EXPECT_EQ(memory_.lastSize(), 42u);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(name)), kClassName);
}

TEST_F(HostAbi, MethodLookupByEnglishOrRussianNameInAnyCase) {
    struct Case {
        std::u16string name;
        HostLong index;
    };
    // Both languages lead to the same index: getlasterror and its Russian name give 2, OPEN and
    // its Russian name give 5. The upper-case Russian row needs case folding beyond ASCII. A name
    // one letter short finds nothing, so prefixes do not match.
    const Case cases[] = {
        {u"GetVersion", 0},
        {u"getlasterror", 2},
        {u"ПОЛУЧИТЬОШИБКУ", 2},
        {u"GetLastErro", -1},
        {u"подключить", 5},
        {u"OPEN", 5},
        {u"PrintTextDocument", 10},
        {u"ПолучитьШиринуСтроки", 12},
        {u"", -1},
    };
    EXPECT_EQ((CallSlot<HostLong>(component_, kLanguageExtender, kGetNMethods)), 13);
    for (const Case& c : cases) {
        EXPECT_EQ((CallSlot<HostLong, const uint16_t*>(component_, kLanguageExtender, kFindMethod,
                                                       Wide(c.name))),
                  c.index);
    }
    EXPECT_EQ(
        (CallSlot<HostLong, const uint16_t*>(component_, kLanguageExtender, kFindMethod, nullptr)),
        -1);
}

TEST_F(HostAbi, MethodNamesParameterCountsAndResults) {
    GiveMemory();
    // Alias 0 asks for the English name and alias 1 for the Russian one; alias 2 is out of range
    // and yields null below.
    auto name = [&](HostLong index, HostLong alias) {
        return CallSlot<const uint16_t*, HostLong, HostLong>(component_, kLanguageExtender,
                                                             kGetMethodName, index, alias);
    };
    const uint16_t* open = name(5, 1);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(open)), u"Подключить");
    // Ten letters and the terminator, two bytes apiece: (10 + 1) * 2 = 22.
    EXPECT_EQ(memory_.lastSize(), 22u);
    // With 13 methods the valid indices are 0 to 12, so 13 is the first one past the end.
    EXPECT_EQ(name(13, 0), nullptr);
    EXPECT_EQ(name(5, 2), nullptr);
    EXPECT_EQ(name(-1, 0), nullptr);

    auto params = [&](HostLong index) {
        return CallSlot<HostLong, HostLong>(component_, kLanguageExtender, kGetNParams, index);
    };
    EXPECT_EQ(params(1), 7);
    EXPECT_EQ(params(10), 2);
    // An index outside the table gives 0, the same answer as for a method without parameters, so a
    // host cannot tell the two apart by this slot.
    EXPECT_EQ(params(13), 0);
    EXPECT_EQ(params(-1), 0);
    auto hasResult = [&](HostLong index) {
        return CallSlot<bool, HostLong>(component_, kLanguageExtender, kHasRetVal, index);
    };
    EXPECT_TRUE(hasResult(0));
    EXPECT_TRUE(hasResult(12));
    EXPECT_FALSE(hasResult(13));
    EXPECT_FALSE(hasResult(-1));
}

TEST_F(HostAbi, GetVersionThroughCallAsFuncAndCallAsProc) {
    GiveMemory();
    Variant result;
    std::vector<Variant> none;
    ASSERT_TRUE(CallAsFunc(0, &result, none));
    EXPECT_EQ(result.type(), kString);
    EXPECT_EQ(result.text(), u"1.0.0.8");
    // The text has seven units, 0 to 6, so unit 7 must be the terminator that a host reading a
    // plain wide string relies on.
    EXPECT_EQ(result.stringPointer()[7], 0);

    const size_t freesBefore = memory_.frees();
    // A procedure call has no result variable, yet GetVersion still allocates its string. The host
    // never sees that pointer and cannot free it, so the component has to, which raises the count
    // of frees by exactly one.
    EXPECT_TRUE((CallSlot<bool, HostLong, Variant*, HostLong>(component_, kLanguageExtender,
                                                              kCallAsProc, 0, nullptr, 0)));
    EXPECT_EQ(memory_.frees(), freesBefore + 1) << "the unused version string is given back";
}

TEST_F(HostAbi, RefusedCallsChangeNothing) {
    GiveMemory();
    std::vector<Variant> two(2);
    // The result starts as the integer 77, so that even a write of false or of an empty variant
    // would show.
    Variant result = Int32Argument(77);
    EXPECT_FALSE(CallAsFunc(5, &result, two));  // Open takes one argument
    EXPECT_EQ(result.type(), kInt32);
    EXPECT_EQ(result.int32(), 77);
    // One argument is the right count for Open, so it is the null array that gets this call
    // refused.
    EXPECT_FALSE((CallSlot<bool, HostLong, Variant*, Variant*, HostLong>(
        component_, kLanguageExtender, kCallAsFunc, 5, &result, nullptr, 1)));
    EXPECT_FALSE((CallSlot<bool, HostLong, Variant*, Variant*, HostLong>(
        component_, kLanguageExtender, kCallAsFunc, 13, &result, nullptr, 0)));
    EXPECT_FALSE((CallSlot<bool, HostLong, Variant*, Variant*, HostLong>(
        component_, kLanguageExtender, kCallAsFunc, 0, nullptr, nullptr, 0)));
    // None of the refusals counts as a method failure: the code is still 0 and the message empty.
    EXPECT_EQ(LastError(), std::make_pair(0, std::u16string()));
}

TEST_F(HostAbi, RefusedCallsLeaveAnEarlierFailureInPlace) {
    GiveMemory();
    const std::u16string id = u"Quorin-1";
    std::vector<Variant> close = {StringArgument(id)};
    Variant result;
    // No device has been opened, so Close is accepted by the slot but fails, which records the
    // failure that the refused calls below must not disturb.
    ASSERT_TRUE(CallAsFunc(6, &result, close));
    const auto failure = std::make_pair(-1, std::u16string(u"Принтер Quorin не подключён"));
    ASSERT_EQ(LastError(), failure);

    std::vector<Variant> one(1), two(2);
    EXPECT_FALSE(CallAsFunc(5, &result, two));   // Open takes one argument
    EXPECT_FALSE(CallAsFunc(8, &result, two));   // so does GetAdditionalActions
    EXPECT_FALSE(CallAsFunc(13, &result, one));  // no such method
    EXPECT_FALSE(CallAsFunc(-1, &result, one));  // nor below the table
    EXPECT_FALSE(CallAsProc(5, two));
    EXPECT_FALSE(CallAsProc(13, one));
    EXPECT_FALSE((CallSlot<bool, HostLong, Variant*, Variant*, HostLong>(
        component_, kLanguageExtender, kCallAsFunc, 6, &result, nullptr, 1)));
    // Here the arguments are valid and only the result pointer is null. Had Close run, it would
    // have failed with the same message, so for this row the false return is the telling check.
    EXPECT_FALSE((CallSlot<bool, HostLong, Variant*, Variant*, HostLong>(
        component_, kLanguageExtender, kCallAsFunc, 6, nullptr, close.data(), 1)));
    EXPECT_EQ(LastError(), failure);
}

TEST_F(HostAbi, OnlyDeviceTestWritesItsOutArgumentsWhenItFails) {
    GiveMemory();
    const std::u16string port = u"ComPort", missingPort = u"COM65535", badPort = u"7";
    const std::u16string unknown = u"Quorin-9", document = u"<Document/>";
    // COM65535 has the accepted form, so SetParameter takes it, but no such port exists. Open and
    // DeviceTest therefore get as far as opening the port and fail there.
    std::vector<Variant> setPort = {StringArgument(port), StringArgument(missingPort)};
    Variant result;
    ASSERT_TRUE(CallAsFunc(4, &result, setPort));
    ASSERT_TRUE(result.boolean());

    struct Case {
        HostLong index;
        std::vector<Variant> args;
    };
    // Out arguments start with recognisable values, 3 for Open and 77 for GetLineLength, so that a
    // stray write can be seen.
    const Case untouchedCases[] = {
        {4, {StringArgument(port), StringArgument(badPort)}},       // SetParameter
        {5, {Int32Argument(3)}},                                    // Open: no such port
        {6, {StringArgument(unknown)}},                             // Close
        {10, {StringArgument(unknown), StringArgument(document)}},  // PrintTextDocument
        {11, {StringArgument(unknown)}},                            // OpenCashDrawer
        {12, {StringArgument(unknown), Int32Argument(77)}},         // GetLineLength
    };
    for (const Case& c : untouchedCases) {
        // The call works on a copy, and the table row keeps the original bytes to compare with.
        std::vector<Variant> args = c.args;
        ASSERT_TRUE(CallAsFunc(c.index, &result, args));
        EXPECT_EQ(result.type(), kBool);
        EXPECT_FALSE(result.boolean()) << "method " << c.index;
        for (size_t i = 0; i < args.size(); ++i) {
            // Comparing raw bytes covers the type tag and the string pointer as well as the value,
            // so replacing a string with an equal one in new memory would also be caught.
            EXPECT_EQ(std::memcmp(args[i].bytes, c.args[i].bytes, sizeof(args[i].bytes)), 0)
                << "method " << c.index << " wrote argument " << i;
        }
    }

    // Both out arguments start as integers, so finding strings afterwards proves that the failing
    // call wrote them: the error message in the first, an empty string in the second.
    std::vector<Variant> test = {Int32Argument(5), Int32Argument(6)};
    ASSERT_TRUE(CallAsFunc(7, &result, test));
    EXPECT_FALSE(result.boolean());
    const auto [code, message] = LastError();
    EXPECT_EQ(code, -1);
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(test[0].type(), kString);
    EXPECT_EQ(test[0].text(), message);
    EXPECT_EQ(test[1].type(), kString);
    EXPECT_EQ(test[1].text(), u"");
}

TEST_F(HostAbi, LastErrorKeepsTheFailureOfAMemoryRefusal) {
    GiveMemory();
    memory_.Refuse(true);
    Variant result;
    std::vector<Variant> none;
    // GetVersion needs memory for its string. With allocation refused the slot still accepts the
    // call, but the result becomes a boolean false instead of text.
    ASSERT_TRUE(CallAsFunc(0, &result, none));
    EXPECT_EQ(result.type(), kBool);
    EXPECT_FALSE(result.boolean());
    // Allocation must work again before LastError is called, because the message is itself handed
    // over in host memory.
    memory_.Refuse(false);
    // Reading twice shows that fetching the error does not clear it.
    for (int repeat = 0; repeat < 2; ++repeat) {
        EXPECT_EQ(LastError(), std::make_pair(-1, std::u16string(u"Ошибка выделения памяти 1С")));
    }
}

TEST_F(HostAbi, LastErrorOutlivesGetVersionAndClearsOnTheNextMethod) {
    GiveMemory();
    const std::u16string id = u"Quorin-1";
    std::vector<Variant> close = {StringArgument(id)};
    Variant result;
    ASSERT_TRUE(CallAsFunc(6, &result, close));
    EXPECT_FALSE(result.boolean());
    std::vector<Variant> none;
    // A successful GetVersion does not reset the stored failure, while the successful
    // GetAdditionalActions below does.
    ASSERT_TRUE(CallAsFunc(0, &result, none));
    EXPECT_EQ(result.text(), u"1.0.0.8");
    EXPECT_EQ(LastError(), std::make_pair(-1, std::u16string(u"Принтер Quorin не подключён")));
    std::vector<Variant> actions(1);
    ASSERT_TRUE(CallAsFunc(8, &result, actions));
    EXPECT_TRUE(result.boolean());
    EXPECT_EQ(LastError(), std::make_pair(0, std::u16string()));
}

TEST_F(HostAbi, LanguageSlotsAreReachedThroughTheirOwnParts) {
    // Entered through the third and fourth parts, the slots must find the same object: a wrong
    // this-adjustment would crash or corrupt the object seen by the next call.
    CallSlot<void, const uint16_t*>(component_, kLocale, kSetLocale, Wide(u"en_US"));
    CallSlot<void, const uint16_t*>(component_, kUserLanguage, kSetUserInterfaceLanguageCode,
                                    Wide(u"ru"));
    CallSlot<void, const uint16_t*>(component_, kLocale, kSetLocale, nullptr);
    EXPECT_EQ((CallSlot<HostLong>(component_, kLanguageExtender, kGetNMethods)), 13);
}

TEST_F(HostAbi, SetParameterAcceptsOrRejectsWithTheExactMessage) {
    GiveMemory();
    struct Case {
        std::u16string name;
        Variant value;
        std::u16string message;  // empty: accepted
    };
    const std::u16string com3 = u"com3", badPort = u"7", speed = u"9600";
    // Numbers may arrive as text or as a whole double: "9600" and 9600.0 both pass, 9600.5 does
    // not. The row order matters too: an accepted value right after a rejected one must bring the
    // error back to 0 and an empty message. Speed accepts 0.5, a fraction of the kind FeedLines
    // turns down.
    const Case cases[] = {
        {u"ComPort", StringArgument(com3), u""},
        {u"ComPort", StringArgument(badPort), u"Укажите COM-порт в формате COM7"},
        {u"BaudRate", StringArgument(speed), u""},
        {u"BaudRate", DoubleArgument(9600.0), u""},
        {u"BaudRate", Int32Argument(1199), u"Число вне диапазона: 1199"},
        {u"FeedLines", DoubleArgument(9600.5), u"Для параметра ожидается целое число"},
        {u"CutPaper", BoolArgument(true), u""},
        {u"CutPaper", Int32Argument(2), u"Параметр CutPaper должен иметь логическое значение"},
        {u"Speed", DoubleArgument(0.5), u""},
    };
    for (const Case& c : cases) {
        std::vector<Variant> args = {StringArgument(c.name), c.value};
        Variant result;
        ASSERT_TRUE(CallAsFunc(4, &result, args));
        EXPECT_EQ(result.type(), kBool);
        EXPECT_EQ(result.boolean(), c.message.empty());
        EXPECT_EQ(LastError(), std::make_pair(c.message.empty() ? 0 : -1, c.message));
    }
}

TEST_F(HostAbi, DescriptionAndSettingsFormFollowTheHostLanguage) {
    GiveMemory();
    // Checks the parts that must not change with the language and returns only the description,
    // which does.
    auto describe = [&] {
        std::vector<Variant> args(7);
        Variant result;
        EXPECT_TRUE(CallAsFunc(1, &result, args));
        EXPECT_TRUE(result.boolean());
        EXPECT_EQ(args[0].text(), u"Quorin ZORM (COM)");
        EXPECT_EQ(args[2].text(), u"ПринтерЧеков");
        EXPECT_EQ(args[3].type(), kInt32);
        EXPECT_EQ(args[3].int32(), 2004);
        return args[1].text();
    };
    auto settingsForm = [&] {
        std::vector<Variant> args(1);
        Variant result;
        EXPECT_TRUE(CallAsFunc(3, &result, args));
        EXPECT_TRUE(result.boolean());
        return args[0].text();
    };
    EXPECT_EQ(describe(), u"Печать чеков на ЗОРМ через COM");
    // The length is counted in UTF-16 units and pins the whole form, so any edit to its text that
    // changes the length has to change this number, and 826 for the English form.
    EXPECT_EQ(settingsForm().size(), 839u);
    CallSlot<void, const uint16_t*>(component_, kLocale, kSetLocale, Wide(u"en_US"));
    EXPECT_EQ(describe(), u"Receipt printing on Quorin ZORM over COM");
    const std::u16string english = settingsForm();
    EXPECT_EQ(english.size(), 826u);
    EXPECT_NE(english.find(u"<Parameter Name=\"BaudRate\" TypeValue=\"Number\" "
                           u"DefaultValue=\"115200\" Caption=\"Baud rate\"/>"),
              std::u16string::npos);
    // The locale is still en_US at this point, yet the user language brings the Russian text back.
    // The upper-case code shows that its case does not matter.
    CallSlot<void, const uint16_t*>(component_, kUserLanguage, kSetUserInterfaceLanguageCode,
                                    Wide(u"RU"));
    EXPECT_EQ(describe(), u"Печать чеков на ЗОРМ через COM");
}

}  // namespace
}  // namespace rawhost
