/*
 * Drives the driver's device methods against a virtual printer on a fake link, first by name
 * through the component as a host would, then directly on a method call whose settings the test
 * picks. The first fixture turns a call into its result and out-arguments, and the tests compare
 * these with the last error, the port counters and the commands the printer received. Open ports,
 * the id counter and the last error live on in the component between calls, so the order of calls
 * inside a test matters. Every test starts from a new fixture, so its numbering begins at 1 again.
 */
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "addin/add_in.h"
#include "addin/driver_methods.h"
#include "common/messages.h"
#include "link/link_test_fixture.h"

namespace quorin::testing {
namespace {

using Arguments = std::vector<tVariant>;

// The component as the host drives it, with a virtual printer on COM7.
class DeviceMethods : public ::testing::Test {
protected:
    DeviceMethods() {
        services.Attach(u"COM7", printer);
        // Text handed back to the host, such as the id from Open, is allocated through this
        // manager, so it has to be set before the first call.
        component.setMemManager(&memory);
    }

    // The host's boolean result of calling the method by name.
    bool Call(const char16_t* name, Arguments& args) {
        tVariant result = EmptyVariant();
        // CallAsFunc itself must return true even when the driver method fails: the failure
        // travels in the boolean result and its text waits in GetLastError.
        EXPECT_TRUE(component.CallAsFunc(component.FindMethod(name), &result, args.data(),
                                         static_cast<long>(args.size())));
        EXPECT_EQ(result.vt, VTYPE_BOOL);
        // EXPECT_EQ does not stop the helper, so the type is tested again before bVal is read from
        // the variant.
        return result.vt == VTYPE_BOOL && result.bVal;
    }

    // The id Open handed out, or nothing when it failed.
    std::optional<std::u16string> Open() {
        Arguments args{EmptyVariant()};
        if (!Call(u"Open", args)) return std::nullopt;
        return VariantText(args[0]);
    }

    // Serves the methods whose one argument is the id. The characters stay in the fixture's texts,
    // which outlives the call.
    bool WithId(const char16_t* method, std::u16string_view id) {
        Arguments args{StringVariant(id, texts)};
        return Call(method, args);
    }

    std::optional<int32_t> LineLength(std::u16string_view id) {
        Arguments args{StringVariant(id, texts), EmptyVariant()};
        // Nothing means the call failed, which keeps a refused id apart from any real width.
        if (!Call(u"GetLineLength", args)) return std::nullopt;
        EXPECT_EQ(args[1].vt, VTYPE_I4);
        return args[1].lVal;
    }

    // The result and the two out-arguments of DeviceTest.
    struct TestOutcome {
        bool passed;
        std::u16string report;
        std::u16string second;
    };
    TestOutcome DeviceTest() {
        Arguments args{EmptyVariant(), EmptyVariant()};
        const bool passed = Call(u"DeviceTest", args);
        return {passed, VariantText(args[0]), VariantText(args[1])};
    }

    // Does not go through Call, because this method returns an integer code and not a boolean,
    // with the message in its out-argument.
    std::pair<int32_t, std::u16string> LastError() {
        Arguments args{EmptyVariant()};
        tVariant result = EmptyVariant();
        EXPECT_TRUE(
            component.CallAsFunc(component.FindMethod(u"GetLastError"), &result, args.data(), 1));
        EXPECT_EQ(result.vt, VTYPE_I4);
        return {result.lVal, VariantText(args[0])};
    }

    void ExpectLastError(int32_t code, const std::u16string& message) {
        const auto [lastCode, lastMessage] = LastError();
        EXPECT_EQ(lastCode, code);
        EXPECT_EQ(lastMessage, message) << Utf8(lastMessage);
    }

    // Declared so the component (and the ports it holds) goes first.
    VirtualPrinter printer;
    FakeLinkServices services;
    CountingMemoryManager memory;
    testing::VariantStrings texts;
    // Members are destroyed in reverse order, so the component, declared last, closes its ports
    // while the printer, the link and the memory manager still exist.
    AddIn component{&services};
};

TEST_F(DeviceMethods, DeviceIdsCountUpAndAreNeverHandedOutTwice) {
    EXPECT_EQ(Open(), u"Quorin-1");
    ExpectLastError(0, u"");
    EXPECT_TRUE(WithId(u"Close", u"Quorin-1"));
    EXPECT_EQ(Open(), u"Quorin-2");
    // Done closes the second printer but does not reset the counter, so an old id cannot come to
    // mean a new printer. That makes two closes for three opens, with the third port still held.
    component.Done();
    EXPECT_EQ(Open(), u"Quorin-3");
    EXPECT_EQ(services.opens, 3);
    EXPECT_EQ(services.closes, 2);
}

TEST_F(DeviceMethods, FailedOpenUsesUpNoNumberAndLeavesNoPortOpen) {
    services.refuseOpenCode = 2;
    EXPECT_EQ(Open(), std::nullopt);
    // Failures found on the driver's side carry code -1, while a refusal by the printer keeps the
    // printer's own code, 20 below.
    ExpectLastError(-1, u"Не удалось открыть COM7 (Linux 2)");
    services.refuseOpenCode.reset();

    printer.errorTexts[20] = Cp1251(u"Принтер занят");
    // Here the port is already open when the printer refuses, so Open has to close it again; equal
    // counters show that it did.
    printer.Then(Refuse(20));
    EXPECT_EQ(Open(), std::nullopt);
    ExpectLastError(20, u"Ошибка ЗОРМ 20 — Принтер занят");
    EXPECT_EQ(services.closes, services.opens);

    EXPECT_EQ(Open(), u"Quorin-1");
}

TEST_F(DeviceMethods, PortOfAnOpenPrinterCannotBeOpenedOrTestedAgain) {
    ASSERT_EQ(Open(), u"Quorin-1");
    EXPECT_EQ(Open(), std::nullopt);
    ExpectLastError(-1, u"Не удалось открыть COM7 (Linux 5)");
    // The test opens the port for itself, so it meets the same refusal as Open, and the text comes
    // back in its first out-argument.
    const TestOutcome test = DeviceTest();
    EXPECT_FALSE(test.passed);
    EXPECT_EQ(test.report, u"Не удалось открыть COM7 (Linux 5)") << Utf8(test.report);
    EXPECT_EQ(test.second, u"");
    EXPECT_EQ(LineLength(u"Quorin-1"), 48) << "the open printer is untouched";
    // This is the second refused Open. Neither it nor the device test moved the counter, so the
    // next id is number 2.
    EXPECT_EQ(Open(), std::nullopt);
    EXPECT_TRUE(WithId(u"Close", u"Quorin-1"));
    EXPECT_EQ(Open(), u"Quorin-2") << "refused opens used up no number";
}

TEST_F(DeviceMethods, CloseNeedsTheExactIdOfAnOpenPrinter) {
    EXPECT_FALSE(WithId(u"Close", u"Quorin-1"));
    ExpectLastError(-1, std::u16string(messages::kNotConnected));
    ASSERT_EQ(Open(), u"Quorin-1");
    // Ids are compared as text, character by character: case, a trailing space and a leading zero
    // all count, so 01 is not read as 1.
    for (std::u16string_view wrong : {u"quorin-1", u"QUORIN-1", u"Quorin-1 ", u"Quorin-01", u""}) {
        EXPECT_FALSE(WithId(u"Close", wrong)) << Utf8(wrong);
        ExpectLastError(-1, std::u16string(messages::kNotConnected));
    }
    EXPECT_TRUE(services.Holds(u"COM7"));
    EXPECT_TRUE(WithId(u"Close", u"Quorin-1"));
    EXPECT_FALSE(services.Holds(u"COM7"));
    EXPECT_FALSE(WithId(u"Close", u"Quorin-1"));
    ExpectLastError(-1, std::u16string(messages::kNotConnected));
}

TEST_F(DeviceMethods, DeviceIdMustBeAString) {
    ASSERT_EQ(Open(), u"Quorin-1");
    // The number 1 is not taken as short for the first printer; the type is refused and the port
    // stays held.
    Arguments args{Int32Variant(1)};
    EXPECT_FALSE(Call(u"Close", args));
    ExpectLastError(-1, u"Ожидался строковый параметр");
    EXPECT_TRUE(services.Holds(u"COM7"));
}

TEST_F(DeviceMethods, LineLengthOfAnOpenPrinter) {
    // Set before Open, because a printer keeps the width it was opened with.
    printer.columns = "42";
    ASSERT_EQ(Open(), u"Quorin-1");
    EXPECT_EQ(LineLength(u"Quorin-1"), 42);
    EXPECT_EQ(LineLength(u"Quorin-2"), std::nullopt);
    ExpectLastError(-1, std::u16string(messages::kNotConnected));
}

TEST_F(DeviceMethods, CashDrawerIsNeverOpenedButTheIdIsCheckedFirst) {
    ASSERT_EQ(Open(), u"Quorin-1");
    EXPECT_FALSE(WithId(u"OpenCashDrawer", u"Quorin-1"));
    ExpectLastError(-1, u"Открытие денежного ящика через ЗОРМ не поддерживается");
    // The unknown id gets the connection error and not the drawer error, which shows that the
    // lookup comes first.
    EXPECT_FALSE(WithId(u"OpenCashDrawer", u"Quorin-9"));
    ExpectLastError(-1, std::u16string(messages::kNotConnected));
    // Both commands come from Open itself.
    EXPECT_EQ(printer.commands(), (std::vector<int32_t>{45, 255})) << "nothing sent for a drawer";
    EXPECT_EQ(LineLength(u"Quorin-1"), 48);
}

TEST_F(DeviceMethods, DeviceTestReportsInTheUsersLanguageAndLeavesNothingOpen) {
    printer.model = Cp1251(u"ЗОРМ-Ф");
    const TestOutcome russian = DeviceTest();
    EXPECT_TRUE(russian.passed);
    EXPECT_EQ(russian.report, u"COM7: ЗОРМ-Ф, 48 симв./строку") << Utf8(russian.report);
    EXPECT_EQ(russian.second, u"");
    ExpectLastError(0, u"");

    // The locale changes the words around the values; the port, model and width read the same.
    component.SetLocale(u"en_US");
    const TestOutcome english = DeviceTest();
    EXPECT_TRUE(english.passed);
    EXPECT_EQ(english.report, u"COM7: ЗОРМ-Ф, 48 chars/line") << Utf8(english.report);
    EXPECT_EQ(english.second, u"");

    // Each run connects afresh with 45 and 255 and then asks for the model with 90, so the second
    // run reuses nothing from the first.
    EXPECT_EQ(printer.commands(), (std::vector<int32_t>{45, 255, 90, 45, 255, 90}));
    EXPECT_EQ(services.opens, 2);
    EXPECT_EQ(services.closes, 2);
    EXPECT_EQ(Open(), u"Quorin-1") << "a test hands out no id";
}

TEST_F(DeviceMethods, FailedDeviceTestReportsTheFailureAndClosesThePort) {
    // Two scripted answers cover 45 and 255, so the third, holding nothing but "0\t", meets the
    // model query and supplies no name.
    printer.Then(2, Answer());
    printer.Then(AnswerWith("0\t"));
    const TestOutcome test = DeviceTest();
    EXPECT_FALSE(test.passed);
    EXPECT_EQ(test.report, u"ЗОРМ не вернул название модели") << Utf8(test.report);
    EXPECT_EQ(test.second, u"");
    ExpectLastError(-1, u"ЗОРМ не вернул название модели");
    EXPECT_EQ(services.opens, 1);
    EXPECT_EQ(services.closes, 1);
}

TEST_F(DeviceMethods, IdTheHostCannotReceiveIsNotKept) {
    memory.RefuseAfter(0);
    EXPECT_EQ(Open(), std::nullopt);
    // Has to come before the last error is read, since that message needs an allocation too.
    memory.AcceptAll();
    ExpectLastError(-1, u"Ошибка выделения памяти 1С");
    EXPECT_EQ(services.opens, 1);
    EXPECT_EQ(services.closes, 1);
    EXPECT_EQ(LineLength(u"Quorin-1"), std::nullopt);
    // The number was issued before the host's memory failed, so it is spent, unlike after an Open
    // that fails while connecting.
    EXPECT_EQ(Open(), u"Quorin-2") << "the number stays used";
}

TEST_F(DeviceMethods, DoneAndDestructionCloseEveryPort) {
    {
        AddIn other(&services);
        other.setMemManager(&memory);
        Arguments args{EmptyVariant()};
        tVariant result = EmptyVariant();
        ASSERT_TRUE(other.CallAsFunc(other.FindMethod(u"Open"), &result, args.data(), 1));
        ASSERT_TRUE(result.bVal);
        EXPECT_EQ(VariantText(args[0]), u"Quorin-1") << "each component counts its own ids";
        EXPECT_EQ(Open(), std::nullopt) << "COM7 is held by the other component";
    }
    // The other component left its scope without a call to Done, so this close came from its
    // destructor.
    EXPECT_EQ(services.closes, 1);
    EXPECT_EQ(Open(), u"Quorin-1");
    component.Done();
    EXPECT_EQ(services.closes, 2);
    EXPECT_FALSE(services.Holds(u"COM7"));
    EXPECT_EQ(LineLength(u"Quorin-1"), std::nullopt);
}

TEST(DeviceMethodsWithoutServices, OpenWithoutLinkServicesIsAnInternalFault) {
    CountingMemoryManager memory;
    // Without link services the call must still return normally, with false and a readable error,
    // and not crash the host.
    AddIn component(nullptr);
    component.setMemManager(&memory);
    tVariant args[1] = {EmptyVariant()};
    tVariant result = EmptyVariant();
    ASSERT_TRUE(component.CallAsFunc(component.FindMethod(u"Open"), &result, args, 1));
    EXPECT_FALSE(result.bVal);
    tVariant message[1] = {EmptyVariant()};
    ASSERT_TRUE(component.CallAsFunc(component.FindMethod(u"GetLastError"), &result, message, 1));
    EXPECT_EQ(result.lVal, -1);
    EXPECT_EQ(VariantText(message[0]), u"Внутренняя ошибка драйвера Quorin");
}

// The device methods run directly, with settings the test chooses.
class DeviceMethodCalls : public ::testing::Test {
protected:
    // Calls made directly skip the component, so a failure arrives as a DriverError exception, and
    // the settings and device table can be inspected.
    DeviceMethodCalls() { services.Attach(u"COM7", printer); }

    // Clears both slots before binding them, so a test that passes an argument must fill it after
    // this call, as the width query below does.
    MethodCall CallWith(bool russian = true) {
        args[0] = EmptyVariant();
        args[1] = EmptyVariant();
        return MethodCall{&memory, settings, devices, russian, &services, args};
    }

    VirtualPrinter printer;
    FakeLinkServices services;
    CountingMemoryManager memory;
    DriverSettings settings;
    DeviceTable devices;
    tVariant args[2];
};

TEST_F(DeviceMethodCalls, ReportNamesTheWidthDocumentsGetAndNotesALimitedRequest) {
    // A length of 0 takes the printer's full width and a smaller one is used as it is. A larger
    // one is cut down with a note: 56 on a 48-column printer gives 48, while 48 itself gives no
    // note.
    const struct {
        uint32_t lineLength;
        std::string columns;
        bool russian;
        std::u16string report;
    } cases[] = {
        {0, "48", true, u"COM7: ZORM-01, 48 симв./строку"},
        {32, "48", true, u"COM7: ZORM-01, 32 симв./строку"},
        {48, "48", true, u"COM7: ZORM-01, 48 симв./строку"},
        {56, "48", true,
         u"COM7: ZORM-01, 48 симв./строку. Выбрано 56, используется предел принтера"},
        {0, "48", false, u"COM7: ZORM-01, 48 chars/line"},
        {32, "48", false, u"COM7: ZORM-01, 32 chars/line"},
        {56, "48", false,
         u"COM7: ZORM-01, 48 chars/line. Selected 56, limited to printer capacity"},
        {200, "1", false,
         u"COM7: ZORM-01, 1 chars/line. Selected 200, limited to printer capacity"},
    };
    for (const auto& c : cases) {
        settings.LineLength = c.lineLength;
        printer.columns = c.columns;
        MethodCall call = CallWith(c.russian);
        DeviceTestMethod(call);
        EXPECT_EQ(VariantText(args[0]), c.report) << Utf8(c.report);
        EXPECT_EQ(VariantText(args[1]), u"");
    }
    EXPECT_TRUE(devices.empty());
    EXPECT_EQ(devices.issued(), 0u);
}

TEST_F(DeviceMethodCalls, ReportQuotesThePortAsStored) {
    VirtualPrinter far;
    services.Attach(u"COM12", far);
    // Default settings lead to COM7 in the other tests, so COM12 in the report must come from this
    // field.
    settings.ComPort = u"COM12";
    MethodCall call = CallWith();
    DeviceTestMethod(call);
    EXPECT_EQ(VariantText(args[0]), u"COM12: ZORM-01, 48 симв./строку");
}

TEST_F(DeviceMethodCalls, CutterWithoutEnoughFeedIsRefusedBeforeAnyPortIsTouched) {
    settings.CutPaper = true;
    // Five lines is below the seven a cutter needs. Both methods must check this before
    // connecting, hence zero opens.
    settings.FeedLines = 5;
    for (DriverMethod method : {OpenMethod, DeviceTestMethod}) {
        MethodCall call = CallWith();
        const DriverError error = FailureOf([&] { method(call); });
        EXPECT_EQ(error.message(), u"Для отрезки установите протяжку не менее 7 строк")
            << Utf8(error.message());
    }
    EXPECT_EQ(services.opens, 0);
    EXPECT_TRUE(devices.empty());
    EXPECT_EQ(devices.issued(), 0u);
}

TEST_F(DeviceMethodCalls, OpenPrinterKeepsTheSettingsAndWidthItWasOpenedWith) {
    settings.LineLength = 32;
    settings.FeedLines = 3;
    MethodCall open = CallWith();
    OpenMethod(open);
    EXPECT_EQ(VariantText(args[0]), u"Quorin-1");

    // Changes the shared record after opening. Had the printer followed it, the width would be 48
    // and the feed 9, not 32 and 3.
    settings.LineLength = 0;
    settings.FeedLines = 9;
    MethodCall query = CallWith();
    testing::VariantStrings texts;
    args[0] = StringVariant(u"Quorin-1", texts);
    GetLineLengthMethod(query);
    EXPECT_EQ(args[1].vt, VTYPE_I4);
    EXPECT_EQ(args[1].lVal, 32);
    EXPECT_EQ(devices.Find(u"Quorin-1").settings().FeedLines, 3u);
}

}  // namespace
}  // namespace quorin::testing
