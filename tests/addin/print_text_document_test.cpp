#include <string>
#include <vector>

#include "addin/add_in.h"
#include "common/messages.h"
#include "link/link_test_fixture.h"

namespace quorin::testing {
namespace {

using Commands = std::vector<int32_t>;

// A complete job from this is seven commands: the status query 45, five lines of 42 and the feed
// 44.
constexpr std::u16string_view kFiveLines =
    u"<Document><Positions><TextString Text=\"1\"/><TextString Text=\"2\"/>"
    u"<TextString Text=\"3\"/><TextString Text=\"4\"/><TextString Text=\"5\"/>"
    u"</Positions></Document>";

// The component as the host drives it, with one printer opened on COM7 as Quorin-1.
class PrintTextDocument : public ::testing::Test {
protected:
    PrintTextDocument() {
        services.Attach(u"COM7", printer);
        component.setMemManager(&memory);
    }

    bool Call(std::u16string_view name, std::vector<tVariant>& args) {
        tVariant result = EmptyVariant();
        EXPECT_TRUE(component.CallAsFunc(component.FindMethod(std::u16string(name).c_str()),
                                         &result, args.data(), static_cast<long>(args.size())));
        return result.vt == VTYPE_BOOL && result.bVal;
    }

    // A failed ASSERT leaves this helper but not the test that called it.
    void Set(std::u16string_view name, tVariant value) {
        std::vector<tVariant> args{StringVariant(name, texts), value};
        ASSERT_TRUE(Call(u"SetParameter", args));
    }

    void Open() {
        std::vector<tVariant> args{EmptyVariant()};
        ASSERT_TRUE(Call(u"Open", args));
        ASSERT_EQ(VariantText(args[0]), u"Quorin-1");
        // Marks the end of the connection traffic, so the later checks see print jobs alone.
        connectFrames = printer.received().size();
    }

    // Takes the document as a variant so that a test can pass one that is not a string.
    bool Print(std::u16string_view id, tVariant document) {
        std::vector<tVariant> args{StringVariant(id, texts), document};
        return Call(u"PrintTextDocument", args);
    }
    bool Print(std::u16string_view document) {
        return Print(u"Quorin-1", StringVariant(document, texts));
    }

    std::pair<int32_t, std::u16string> LastError() {
        std::vector<tVariant> args{EmptyVariant()};
        tVariant result = EmptyVariant();
        // Calls GetLastError by its index, 2, without a lookup by name.
        EXPECT_TRUE(component.CallAsFunc(2, &result, args.data(), 1));
        return {result.lVal, VariantText(args[0])};
    }

    // What went on the line since the printer was opened (or since the last call of this).
    std::vector<ReceivedFrame> NewFrames() {
        std::vector<ReceivedFrame> frames(
            printer.received().begin() + static_cast<std::ptrdiff_t>(connectFrames),
            printer.received().end());
        connectFrames = printer.received().size();
        return frames;
    }
    // Moves the mark as NewFrames does, so the same traffic cannot be read by both.
    Commands NewCommands() {
        Commands codes;
        for (const ReceivedFrame& frame : NewFrames()) codes.push_back(frame.command);
        return codes;
    }

    VirtualPrinter printer;
    FakeLinkServices services;
    CountingMemoryManager memory;
    VariantStrings texts;
    AddIn component{&services};
    size_t connectFrames = 0;
};

TEST_F(PrintTextDocument, PrintsLinesCutAtTheWidthBarcodesThenFeedsAndCuts) {
    Set(u"CutPaper", BoolVariant(true));
    Set(u"LineLength", Int32Variant(10));
    Open();
    ASSERT_TRUE(
        Print(u"<Document><Positions>"
              u"<TextString Text=\"Чек №1 — 12345678901\"/>"
              u"<Barcode Type=\"ean13\" ValueBase64=\"NDYwMDAwMDAwMDAwMA==\"/>"
              u"<TextString Text=\"a&#13;&#10;b\"/>"
              u"</Positions></Document>"));
    const std::vector<ReceivedFrame> frames = NewFrames();
    std::vector<std::string> data;
    Commands codes;
    for (const ReceivedFrame& frame : frames) {
        codes.push_back(frame.command);
        data.push_back(frame.data);
    }
    EXPECT_EQ(codes, (Commands{45, 42, 42, 84, 42, 42, 44, 46}));
    ASSERT_EQ(data.size(), 8u);
    EXPECT_EQ(data[1],
              "\xD7\xE5\xEA \xB9"
              "1 \x97 1\t0\t0\t0\t0\t0\t");
    EXPECT_EQ(data[2], "2345678901\t0\t0\t0\t0\t0\t");
    EXPECT_EQ(data[3], "2\t4600000000000\t");
    EXPECT_EQ(data[4], "a\t0\t0\t0\t0\t0\t");
    EXPECT_EQ(data[5], "b\t0\t0\t0\t0\t0\t");
    EXPECT_EQ(data[6], "7\t");
    EXPECT_EQ(data[7], "");
    EXPECT_EQ(LastError(), std::make_pair(0, std::u16string()));
}

TEST_F(PrintTextDocument, AnIdThatIsNotOpenIsReportedBeforeTheDocumentIsRead) {
    Open();
    // Both arguments are wrong here, and the id is the one reported; the next call, with a valid
    // id, reaches the document's type.
    EXPECT_FALSE(Print(u"quorin-1", Int32Variant(5)));
    EXPECT_EQ(LastError(), std::make_pair(-1, std::u16string(messages::kNotConnected)));
    EXPECT_FALSE(Print(u"Quorin-1", Int32Variant(5)));
    EXPECT_EQ(LastError(), std::make_pair(-1, std::u16string(u"Ожидался строковый параметр")));
    EXPECT_TRUE(NewFrames().empty());
}

TEST_F(PrintTextDocument, ADocumentThatDoesNotCompileSendsNothingAndTheDeviceStaysUsable) {
    Open();
    EXPECT_FALSE(
        Print(u"<Document><Positions><TextString Text=\"first\"/>"
              u"<Bogus/></Positions></Document>"));
    EXPECT_EQ(LastError(),
              std::make_pair(-1, std::u16string(u"Недопустимый элемент документа: Bogus")));
    EXPECT_FALSE(Print(u"<Document/>"));
    EXPECT_EQ(LastError(),
              std::make_pair(-1, std::u16string(u"В документе нужна секция Document/Positions")));
    EXPECT_TRUE(NewFrames().empty());

    EXPECT_TRUE(Print(u"<Document><Positions/></Document>"));
    EXPECT_TRUE(NewFrames().empty()) << "an empty job sends nothing, not even the status query";
    EXPECT_TRUE(Print(u"<Document><Positions><TextString Text=\"x\"/></Positions></Document>"));
    EXPECT_EQ(NewCommands(), (Commands{45, 42, 44}));
}

TEST_F(PrintTextDocument, APrinterErrorMidJobStopsTheRestAndTheSameIdPrintsAgain) {
    Open();
    printer.errorTexts[103] = "\xCD\xE5\xF2 \xE1\xF3\xEC\xE0\xE3\xE8";  // "Нет бумаги"
    printer.Then(3, Answer());  // status and the first two lines
    printer.Then(Refuse(103));
    EXPECT_FALSE(Print(kFiveLines));
    EXPECT_EQ(LastError(), std::make_pair(103, std::u16string(u"Ошибка ЗОРМ 103 — Нет бумаги")));
    // The third line is refused with 103, then command 100 fetches the printer's text for it.
    // Lines four and five and the feed are never sent.
    EXPECT_EQ(NewCommands(), (Commands{45, 42, 42, 42, 100}));

    // Starts again from the first line; nothing of the broken job is resumed.
    EXPECT_TRUE(Print(kFiveLines));
    EXPECT_EQ(NewCommands(), (Commands{45, 42, 42, 42, 42, 42, 44}));
}

// A line that died between two receipts (the adapter pulled and plugged back) is closed and made
// again by the next call, before that call sends anything: the receipt prints once, under the
// same id, with no Close and Open.
TEST_F(PrintTextDocument, ALineThatDiedBetweenReceiptsIsMadeAgainBeforeTheNextOne) {
    Open();
    EXPECT_TRUE(Print(kFiveLines));
    EXPECT_EQ(NewCommands(), (Commands{45, 42, 42, 42, 42, 42, 44}));
    EXPECT_EQ(services.opens, 1) << "a sound line is not made again";

    services.Unplug(u"COM7");
    services.Plug(u"COM7");
    const uint64_t start = services.clock.NowMs();
    EXPECT_TRUE(Print(kFiveLines));
    EXPECT_EQ(NewCommands(), (Commands{45, 255, 45, 42, 42, 42, 42, 42, 44}));
    EXPECT_EQ(services.opens, 2);
    EXPECT_EQ(services.closes, 1);
    EXPECT_EQ(services.lastBaudRate, 115200u);
    EXPECT_LT(services.clock.NowMs() - start, 1000u);
    EXPECT_EQ(LastError(), std::make_pair(0, std::u16string()));
}

// The printer answering the new connect sequence may have another width: the document is laid
// out at the width learned again, and GetLineLength reports it.
TEST_F(PrintTextDocument, TheWidthLearnedWhenTheLineIsMadeAgainIsTheOneUsed) {
    Open();
    services.Unplug(u"COM7");
    services.Plug(u"COM7");
    printer.columns = "4";
    EXPECT_TRUE(
        Print(u"<Document><Positions><TextString Text=\"abcdefgh\"/></Positions></Document>"));
    std::vector<std::string> lines;
    for (const ReceivedFrame& frame : NewFrames()) {
        if (frame.command == 42) lines.push_back(frame.data.substr(0, frame.data.find('\t')));
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"abcd", "efgh"}));
    std::vector<tVariant> args{StringVariant(u"Quorin-1", texts), Int32Variant(0)};
    ASSERT_TRUE(Call(u"GetLineLength", args));
    EXPECT_EQ(args[1].lVal, 4);
}

// A line that dies in the middle of a receipt fails that call as it always did, and nothing of
// it is sent again; the next call makes the line again and prints its own receipt once.
TEST_F(PrintTextDocument, ALineThatDiesMidReceiptFailsThatCallAndTheNextOneHeals) {
    Open();
    services.KillAfterWrites(u"COM7", 3);  // the status query and two lines
    EXPECT_FALSE(Print(kFiveLines));
    EXPECT_EQ(LastError(), std::make_pair(-1, std::u16string(messages::kFrameNotSent)));
    EXPECT_EQ(NewCommands(), (Commands{45, 42, 42}));

    EXPECT_TRUE(
        Print(u"<Document><Positions><TextString Text=\"second\"/></Positions></Document>"));
    const std::vector<ReceivedFrame> frames = NewFrames();
    Commands codes;
    for (const ReceivedFrame& frame : frames) codes.push_back(frame.command);
    EXPECT_EQ(codes, (Commands{45, 255, 45, 42, 44}));
    EXPECT_EQ(frames[3].data.substr(0, 6), "second");
}

// A line that cannot be made again fails the call with the port's own message and sends
// nothing; the id stays open, and once the device is back the next call prints.
TEST_F(PrintTextDocument, ALineThatCannotBeMadeAgainFailsTheCallUntilTheDeviceIsBack) {
    Open();
    services.Unplug(u"COM7");
    for (int call = 0; call < 2; ++call) {
        EXPECT_FALSE(Print(kFiveLines));
        EXPECT_EQ(LastError(),
                  std::make_pair(-1, std::u16string(u"Не удалось открыть COM7 (Linux 2)")));
        EXPECT_TRUE(NewFrames().empty());
        EXPECT_EQ(services.closes, 1) << "the dead line is closed before the new open";
        EXPECT_FALSE(services.Holds(u"COM7"));
    }
    services.Plug(u"COM7");
    printer.Then(Silence());  // the first probe of the new line
    printer.Then(Silence());
    printer.Then(Silence());
    EXPECT_FALSE(Print(kFiveLines));
    EXPECT_EQ(LastError().second,
              u"ЗОРМ не подтвердил команду 002=. Проверьте ленту перед повторной печатью");
    EXPECT_EQ(NewCommands(), (Commands{45, 45, 45}));
    EXPECT_FALSE(services.Holds(u"COM7")) << "a failed connect sequence leaves nothing open";

    EXPECT_TRUE(Print(kFiveLines));
    EXPECT_EQ(NewCommands(), (Commands{45, 255, 45, 42, 42, 42, 42, 42, 44}));
}

TEST_F(PrintTextDocument, TheFeedAndCutAreThoseOfTheSettingsAtOpen) {
    Open();
    Set(u"FeedLines", Int32Variant(0));
    Set(u"CutPaper", BoolVariant(true));
    EXPECT_TRUE(Print(u"<Document><Positions><TextString Text=\"x\"/></Positions></Document>"));
    // The feed still runs and no 46 follows, because both settings changed after Open.
    EXPECT_EQ(NewCommands(), (Commands{45, 42, 44}));
}

}  // namespace
}  // namespace quorin::testing
