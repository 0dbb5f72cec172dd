// Plays the host against the built add-in library with the virtual printer program on COM7, every
// call made through raw slots. tests/e2e/run-scenario starts the printer for each case with the
// settings and faults the case names, runs this program filtered to the case and then checks
// what the printer received and put on paper; the printer's settings quoted here must match it.

#include <gtest/gtest.h>
#include <winsock2.h>  // before any header that brings in the old Winsock

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "destroying_thread.h"
#include "raw_component_test.h"
#include "raw_host.h"
#include "support/document_cases.h"
#include "thread_probe.h"

namespace rawhost {
namespace {

constexpr HostLong kPrintTextDocument = 10;

const std::u16string kNotAcknowledgedTextLine =
    u"ЗОРМ не подтвердил команду 002:. Проверьте ленту перед повторной печатью";
const std::u16string kNotAcknowledgedStatus =
    u"ЗОРМ не подтвердил команду 002=. Проверьте ленту перед повторной печатью";

// The component as a host holds it: created, given memory, initialised; methods found by name.
class E2eHost : public RawComponentTest {
protected:
    void SetUp() override {
        RawComponentTest::SetUp();
        if (HasFatalFailure()) return;
        GiveMemory();
        if (HasFatalFailure()) return;
        ASSERT_TRUE((CallSlot<bool, void*>(component_, kInitDone, kInit, nullptr)));
    }

    void TearDown() override {
        if (component_ != nullptr) CallSlot<void>(component_, kInitDone, kDone);
        RawComponentTest::TearDown();
    }

    // Calls a method by name and returns its boolean result (false for any other result).
    bool Call(const std::u16string& name, std::vector<Variant>& args) {
        const HostLong index = CallSlot<HostLong, const uint16_t*>(component_, kLanguageExtender,
                                                                   kFindMethod, Wide(name));
        if (index < 0) {
            ADD_FAILURE() << "the library finds no method of this name";
            return false;
        }
        Variant result;
        EXPECT_TRUE(CallAsFunc(index, &result, args));
        return result.type() == kBool && result.boolean();
    }

    static std::pair<int32_t, std::u16string> Failure(int32_t code, std::u16string message) {
        return {code, std::move(message)};
    }
    static std::pair<int32_t, std::u16string> NoFailure() { return {0, u""}; }

    // A string argument whose text lives as long as the test.
    Variant Text(std::u16string text) {
        texts_.push_back(std::move(text));
        return StringArgument(texts_.back());
    }

    void Set(const std::u16string& name, const std::u16string& value) {
        std::vector<Variant> args{Text(name), Text(value)};
        ASSERT_TRUE(Call(u"SetParameter", args));
    }

    // Open; the device id, or empty when Open failed.
    std::u16string Open() {
        std::vector<Variant> args(1);
        if (!Call(u"Подключить", args)) return {};
        EXPECT_EQ(args[0].type(), kString);
        return args[0].text();
    }

    bool Close(const std::u16string& id) {
        std::vector<Variant> args{Text(id)};
        return Call(u"Close", args);
    }

    bool Print(const std::u16string& id, const std::u16string& document) {
        std::vector<Variant> args{Text(id), Text(document)};
        return Call(u"PrintTextDocument", args);
    }

    // A document of text lines, one TextString each.
    static std::u16string Lines(const std::vector<std::u16string>& texts) {
        std::u16string document = u"<Document><Positions>";
        for (const std::u16string& text : texts) {
            document += u"<TextString Text=\"" + text + u"\"/>";
        }
        return document + u"</Positions></Document>";
    }

    std::deque<std::u16string> texts_;
};

// The printer reports 40 columns and the model name ЗОРМ-100К.
using Devices = E2eHost;

TEST_F(Devices, OpenMeasureTestAndCloseThroughTheLibrary) {
    EXPECT_EQ(Open(), u"Quorin-1");
    EXPECT_EQ(LastError(), NoFailure());

    std::vector<Variant> width{Text(u"Quorin-1"), Variant()};
    ASSERT_TRUE(Call(u"GetLineLength", width));
    EXPECT_EQ(width[1].type(), kInt32);
    EXPECT_EQ(width[1].int32(), 40);

    // The port is free again before it is tested, as the test needs on Windows.
    EXPECT_TRUE(Close(u"Quorin-1"));
    std::vector<Variant> report(2);
    ASSERT_TRUE(Call(u"DeviceTest", report));
    EXPECT_EQ(report[0].text(), u"COM7: ЗОРМ-100К, 40 симв./строку");
    EXPECT_EQ(report[1].type(), kString);
    EXPECT_EQ(report[1].text(), u"");

    Set(u"LineLength", u"64");
    std::vector<Variant> limited(2);
    ASSERT_TRUE(Call(u"ТестУстройства", limited));
    EXPECT_EQ(limited[0].text(),
              u"COM7: ЗОРМ-100К, 40 симв./строку. Выбрано 64, используется предел принтера");
    Set(u"LineLength", u"0");

    EXPECT_EQ(Open(), u"Quorin-2");
    EXPECT_TRUE(Close(u"Quorin-2"));

    Set(u"ComPort", u"com9");
    EXPECT_EQ(Open(), u"");
    EXPECT_EQ(LastError(), Failure(-1, u"Не удалось открыть COM9 (Windows 2)"));

    // The failed open used up no number.
    Set(u"ComPort", u"COM7");
    EXPECT_EQ(Open(), u"Quorin-3");
}

// The printer reports 32 columns.
using Printing = E2eHost;

TEST_F(Printing, DocumentReachesThePrinterCommandByCommand) {
    Set(u"FeedLines", u"9");
    Set(u"CutPaper", u"true");
    const std::u16string id = Open();
    ASSERT_EQ(id, u"Quorin-1");
    const std::u16string document =
        u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        u"<Document>\n"
        u"  <Positions>\n"
        u"    <TextString Text=\"ООО «Ромашка» №1\"/>\n"
        u"    <TextString Text=\"Кофе капучино 0,3 л ........... 180,00 руб.\"/>\n"
        u"    <TextString Text=\"ИТОГО&#13;&#10;180,00\"/>\n"
        u"    <Barcode Type=\"EAN13\" ValueBase64=\"NDYwMTIzNDU2Nzg5Mw==\"/>\n"
        u"    <Barcode BarcodeType=\"QR\" Barcode=\"Оплата: Ромашка, 180 руб.\"/>\n"
        u"    <TextString Text=\"Спасибо!\"/>\n"
        u"  </Positions>\n"
        u"</Document>\n";
    EXPECT_TRUE(Print(id, document));
    EXPECT_EQ(LastError(), NoFailure());
}

// Each case runs against a printer with its own fault script; 48 columns.
using Faults = E2eHost;

TEST_F(Faults, TwoNaksThenAReplyStillPrint) {
    EXPECT_TRUE(Print(Open(), Lines({u"После двух NAK"})));
    EXPECT_EQ(LastError(), NoFailure());
}

TEST_F(Faults, ThreeNaksAbandonTheLineAndSendNothingAfterIt) {
    EXPECT_FALSE(Print(Open(), Lines({u"Первая", u"Вторая"})));
    EXPECT_EQ(LastError(), Failure(-1, kNotAcknowledgedTextLine));
}

TEST_F(Faults, SilentPrinterEndsInTheNotAcknowledgedMessage) {
    const std::u16string id = Open();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Print(id, Lines({u"Тишина"})));
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    EXPECT_EQ(LastError(), Failure(-1, kNotAcknowledgedTextLine));
    // Reported for the record only: three quiet periods of about 500 ms each.
    std::cout << "silent printer: PrintTextDocument returned after " << elapsed.count() << " ms\n";
}

TEST_F(Faults, PrinterBusyForSecondsThenAnsweringPrints) {
    EXPECT_TRUE(Print(Open(), Lines({u"После SYN"})));
    EXPECT_EQ(LastError(), NoFailure());
}

TEST_F(Faults, PrinterErrorOnTheThirdOfFiveLinesStopsTheJob) {
    Set(u"CutPaper", u"true");
    const std::u16string id = Open();
    EXPECT_FALSE(
        Print(id, Lines({u"Строка 1", u"Строка 2", u"Строка 3", u"Строка 4", u"Строка 5"})));
    EXPECT_EQ(LastError(), Failure(3, u"Ошибка ЗОРМ 3 — Нет бумаги"));
    // The device stays usable once the paper is back.
    EXPECT_TRUE(Print(id, Lines({u"Снова"})));
    EXPECT_EQ(LastError(), NoFailure());
}

// Waits, at most 30 s, for a file the scenario script makes when the printer has come to a
// point; true once it is there.
// The time of a call that made its line again, for the scenario script to show.
void ReportHealedCall(const char* scenario, std::chrono::steady_clock::time_point start) {
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    std::printf("healed call (%s): %lld ms\n", scenario, static_cast<long long>(took.count()));
}

bool AwaitScriptFile(const std::filesystem::path& file) {
    for (int attempt = 0; attempt < 600 && !std::filesystem::exists(file); ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::filesystem::exists(file);
}

// Set by the scenario script: the path of the ready file of the printer it starts again once the
// first one is killed.
std::filesystem::path RestartedPrinterReadyFile() {
    const char* path = std::getenv("QUORIN_E2E_RESTARTED_READY_FILE");
    return path == nullptr ? std::filesystem::path() : std::filesystem::path(path);
}

TEST_F(Faults, PrinterKilledInTheMiddleOfAJob) {
    const std::filesystem::path readyFile = RestartedPrinterReadyFile();
    ASSERT_FALSE(readyFile.empty()) << "QUORIN_E2E_RESTARTED_READY_FILE is not set";
    const std::u16string id = Open();
    ASSERT_EQ(id, u"Quorin-1");
    EXPECT_FALSE(
        Print(id, Lines({u"Строка 1", u"Строка 2", u"Строка 3", u"Строка 4", u"Строка 5"})));
    // Under Wine the dead terminal reads as silence; the re-send after the quiet period is what
    // fails.
    EXPECT_EQ(LastError(), Failure(-1, u"Не удалось передать полный кадр на ЗОРМ"));

    // The same id, with no Close and Open: the dead port is closed and COM7 opened again first.
    ASSERT_TRUE(AwaitScriptFile(readyFile)) << "the printer was not started again";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(Print(id, Lines({u"Снова на связи"})));
    ReportHealedCall("COM7, printer started again after a mid-receipt loss", start);
    EXPECT_EQ(LastError(), NoFailure());
    EXPECT_TRUE(Close(id));
}

// The host destroys the component while it prints, from another thread, and from inside Open
// through its allocator. The printer has 48 columns.
using Destruction = E2eHost;

// Set by the scenario script: the path of the file it makes once the printer holds the second
// line of the receipt.
std::filesystem::path HeldLineFile() {
    const char* path = std::getenv("QUORIN_E2E_HELD_LINE_FILE");
    return path == nullptr ? std::filesystem::path() : std::filesystem::path(path);
}

TEST_F(Destruction, FromAnotherThreadWaitsForTheReceipt) {
    const std::filesystem::path heldFile = HeldLineFile();
    ASSERT_FALSE(heldFile.empty()) << "QUORIN_E2E_HELD_LINE_FILE is not set";
    const std::u16string id = Open();
    ASSERT_EQ(id, u"Quorin-1");
    std::vector<Variant> print{Text(id),
                               Text(Lines({u"Строка 1", u"Строка 2", u"Строка 3", u"Строка 4"}))};
    void* const component = component_;
    Variant printed;
    ThreadProbe printing([&] {
        EXPECT_TRUE((CallSlot<bool, HostLong, Variant*, Variant*, HostLong>(
            component, kLanguageExtender, kCallAsFunc, kPrintTextDocument, &printed, print.data(),
            static_cast<HostLong>(print.size()))));
    });
    // The printer holds the second line for four seconds.
    ASSERT_TRUE(AwaitScriptFile(heldFile)) << "the printer never held the second line";
    DestroyingThread destroy(library_, component_);
    EXPECT_TRUE(destroy.Waits()) << "DestroyObject returned while a receipt was printing";
    printing.Join();
    EXPECT_EQ(destroy.Join(), 0);
    EXPECT_EQ(component_, nullptr);
    EXPECT_EQ(printed.type(), kBool);
    EXPECT_TRUE(printed.boolean()) << "the receipt was cut short";
}

TEST_F(Destruction, FromTheAllocatorInsideOpenThenAnotherComponentPrints) {
    DestroyAtTheNextAllocation();
    EXPECT_EQ(Open(), u"Quorin-1");
    memory_.BeforeAlloc(nullptr);
    EXPECT_TRUE(destroyedByAllocator_);

    Recreate();
    const std::u16string id = Open();
    ASSERT_EQ(id, u"Quorin-1");
    EXPECT_TRUE(Print(id, Lines({u"После уничтожения"})));
    EXPECT_EQ(LastError(), NoFailure());
}

// A document of exactly `units` code units: the lines, then blanks inside Positions.
std::u16string PaddedDocument(size_t units, const std::u16string& head,
                              const std::u16string& tail) {
    std::u16string document = head;
    document.append(units - head.size() - tail.size(), u' ');
    return document + tail;
}

constexpr size_t kLargestDocument = 4194304;
constexpr size_t kMegabyte = 1024 * 1024;

// Each document must fail before anything is printed; the printer sees the open and nothing else.
using HostileDocuments = E2eHost;

TEST_F(HostileDocuments, AreRefusedWithTheirMessageAndNothingIsSent) {
    // Wine's parser refuses any document type declaration with this code.
    const std::u16string kDtdRefused = u"Ошибка чтения XML (-1072894385)";
    const std::u16string kLines = u"<Document><Positions><TextString Text=\"x\"/>";
    struct Case {
        const char* what;
        std::u16string document;
        std::u16string message;
    };
    const Case cases[] = {
        {"entities nested in a DTD",
         u"<?xml version=\"1.0\"?><!DOCTYPE Document [<!ENTITY a \"haha\">"
         u"<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">"
         u"<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
         u"<Document><Positions><TextString Text=\"&d;\"/></Positions></Document>",
         kDtdRefused},
        {"an external entity naming a local file",
         u"<!DOCTYPE Document [<!ENTITY secret SYSTEM \"file:///C:/windows/win.ini\">]>"
         u"<Document><Positions><TextString Text=\"&secret;\"/></Positions></Document>",
         kDtdRefused},
        {"one code unit over the limit",
         PaddedDocument(kLargestDocument + 1, kLines, u"</Positions></Document>"),
         u"Слишком большой XML-документ"},
        {"the limit and a byte-order mark",
         PaddedDocument(kLargestDocument + 1, u"\xFEFF" + kLines, u"</Positions></Document>"),
         u"Слишком большой XML-документ"},
        // The walk refuses the first element out of its place, long before the parser's depth
        // limit would.
        {"ten nested elements",
         u"<Document><Positions><TextString Text=\"x\"><Level3><Level4><Level5><Level6><Level7>"
         u"<Level8><Level9></Level9></Level8></Level7></Level6></Level5></Level4></Level3>"
         u"</TextString></Positions></Document>",
         u"Недопустимый элемент документа: Level3"},
        {"a megabyte of base64",
         u"<Document><Positions><Barcode Type=\"QR\" ValueBase64=\"" +
             std::u16string(kMegabyte, u'A') + u"\"/></Positions></Document>",
         u"Некорректный ValueBase64 штрихкода"},
        // Latin letters: Wine's parser spoils non-ASCII attribute values past about 8 KB.
        {"a megabyte of barcode text",
         u"<Document><Positions><Barcode BarcodeType=\"QR\" Barcode=\"" +
             std::u16string(kMegabyte, u'Q') + u"\"/></Positions></Document>",
         u"Недопустимые данные штрихкода QR"},
        {"an unpaired high surrogate",
         u"<Document><Positions><TextString Text=\"\xD83D\"/></Positions></Document>",
         u"Некорректная кодировка XML"},
        {"an unpaired low surrogate",
         u"<Document><Positions><TextString Text=\"a\xDE00"
         u"b\"/></Positions></Document>",
         u"Некорректная кодировка XML"},
    };
    const std::u16string id = Open();
    ASSERT_EQ(id, u"Quorin-1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(Print(id, c.document));
        EXPECT_EQ(LastError(), Failure(-1, c.message));
    }
}

// A fault the walk meets first wins over a malformation further on, as on the Linux build.
TEST_F(HostileDocuments, TheFirstFaultInDocumentOrderIsReported) {
    const std::u16string id = Open();
    ASSERT_EQ(id, u"Quorin-1");
    for (const quorin::testing::DocumentCase& c : quorin::testing::kEarlierFaultThenMalformation) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(Print(id, std::u16string(c.document)));
        EXPECT_EQ(LastError(), Failure(-1, std::u16string(c.message)));
    }
}

// Documents as host applications write them; tests/e2e/run-scenario checks what each printed.
using HostWrittenDocuments = E2eHost;

TEST_F(HostWrittenDocuments, PrintWhateverTheDeclarationNamesAndWithWrappedBase64) {
    const std::u16string id = Open();
    ASSERT_EQ(id, u"Quorin-1");
    for (const quorin::testing::PrintedDocument& c : quorin::testing::kEncodingDeclarations) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(Print(id, std::u16string(c.document)));
        EXPECT_EQ(LastError(), NoFailure());
    }
    for (const quorin::testing::PrintedDocument& c : quorin::testing::kWrappedBase64) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(Print(id, std::u16string(c.document)));
        EXPECT_EQ(LastError(), NoFailure());
    }
}

// Documents at the edges of what is accepted; each prints its few lines.
using DocumentBounds = E2eHost;

TEST_F(DocumentBounds, LargestDocumentPrintsWithOrWithoutAByteOrderMark) {
    const std::u16string head = u"<Document><Positions><TextString Text=\"Первая\"/>";
    const std::u16string tail = u"<TextString Text=\"Последняя\"/></Positions></Document>";
    const std::u16string id = Open();
    ASSERT_EQ(id, u"Quorin-1");
    const std::u16string plain = PaddedDocument(kLargestDocument, head, tail);
    ASSERT_EQ(plain.size(), kLargestDocument);
    EXPECT_TRUE(Print(id, plain));
    EXPECT_EQ(LastError(), NoFailure());
    const std::u16string marked = PaddedDocument(kLargestDocument, u"\xFEFF" + head, tail);
    ASSERT_EQ(marked.size(), kLargestDocument);
    EXPECT_TRUE(Print(id, marked));
    EXPECT_EQ(LastError(), NoFailure());
}

TEST_F(DocumentBounds, MegabyteAttributesTheDocumentDoesNotUseAreIgnored) {
    const std::u16string filler(kMegabyte, u'ж');
    const std::u16string id = Open();
    ASSERT_EQ(id, u"Quorin-1");
    EXPECT_TRUE(Print(id, u"<Document Note=\"" + filler +
                              u"\"><Positions><TextString Text=\"Рядом с мегабайтом\" Note=\"" +
                              filler + u"\"/></Positions></Document>"));
    EXPECT_EQ(LastError(), NoFailure());
}

// `count` characters of a repeating pattern.
std::u16string Pattern(const std::u16string& pattern, size_t count) {
    std::u16string text;
    while (text.size() < count) text += pattern;
    return text.substr(0, count);
}

// The printer paces its line at the speed each case names and reports 200 columns. The document
// makes the longest frames there are: the widest line (226 bytes), the largest QR (298 bytes)
// and the largest PDF417 (419 bytes); the script checks that each reached the printer once.
class Paced : public E2eHost {
protected:
    void PrintLongestFrames(const std::u16string& baud) {
        Set(u"BaudRate", baud);
        const std::u16string document =
            u"<Document><Positions><TextString Text=\"" + std::u16string(200, u'Ж') +
            u"\"/><Barcode BarcodeType=\"QR\" Barcode=\"https://check.example.kz/r?" +
            Pattern(u"n=000487/s=", 279 - 27) + u"\"/><Barcode BarcodeType=\"PDF417\" Barcode=\"" +
            Pattern(u"ZORM-PDF417-", 400) + u"\"/></Positions></Document>";
        const std::u16string id = Open();
        ASSERT_EQ(id, u"Quorin-1");
        EXPECT_TRUE(Print(id, document));
        EXPECT_EQ(LastError(), NoFailure());
        EXPECT_TRUE(Close(id));
    }
};

TEST_F(Paced, LongestFramesPrintOnceAt1200Baud) { PrintLongestFrames(u"1200"); }
TEST_F(Paced, LongestFramesPrintOnceAt9600Baud) { PrintLongestFrames(u"9600"); }
TEST_F(Paced, LongestFramesPrintOnceAt115200Baud) { PrintLongestFrames(u"115200"); }

// The ComPort the scenario script gives: the printer behind ser2net on 127.0.0.1, or an address
// that nothing serves.
std::u16string ServerComPort() {
    const char* port = std::getenv("QUORIN_E2E_COM_PORT");
    const std::string text = port == nullptr ? std::string() : std::string(port);
    return std::u16string(text.begin(), text.end());
}

// "ADDRESS:PORT" of a ComPort of the form SCHEME://ADDRESS:PORT.
std::u16string Endpoint(const std::u16string& comPort) {
    return comPort.substr(comPort.find(u"://") + 3);
}

// The printer program behind ser2net, in RFC 2217 or raw TCP mode; the scenario script checks
// that every command reached it once.
class Network : public Paced {
protected:
    void SetUp() override {
        Paced::SetUp();
        if (HasFatalFailure()) return;
        comPort_ = ServerComPort();
        ASSERT_FALSE(comPort_.empty()) << "QUORIN_E2E_COM_PORT is not set";
        Set(u"ComPort", comPort_);
    }

    std::u16string comPort_;
};

TEST_F(Network, LongestFramesPrintOnceAt9600Baud) { PrintLongestFrames(u"9600"); }
TEST_F(Network, LongestFramesPrintOnceAt115200Baud) { PrintLongestFrames(u"115200"); }

// "я" is 0xFF in code page 1251, the Telnet IAC byte; the sequence numbers pass 255. Ten
// documents of 30 lines on one connection: Wine's XML reader spoils Cyrillic attribute values in a
// document of some 8 KB and more (the Linux build prints the 300 lines as one document).
TEST_F(Network, AReceiptFullOfTheIacLetterPrintsWhole) {
    Set(u"FeedLines", u"0");
    const std::u16string id = Open();
    ASSERT_EQ(id, u"Quorin-1");
    for (int first = 1; first <= 300; first += 30) {
        std::vector<std::u16string> texts;
        for (int number = first; number < first + 30; ++number) {
            const std::string digits = std::to_string(number);
            texts.push_back(u"Строка " + std::u16string(digits.begin(), digits.end()) + u": " +
                            Pattern(u"яЯя", 30));
        }
        EXPECT_TRUE(Print(id, Lines(texts)));
        EXPECT_EQ(LastError(), NoFailure());
    }
}

// The scenario script kills ser2net while the printer holds the third line with SYN bytes.
TEST_F(Network, AServerKilledInTheMiddleOfAReceiptEndsIt) {
    Set(u"FeedLines", u"0");
    const std::u16string id = Open();
    ASSERT_EQ(id, u"Quorin-1");
    EXPECT_FALSE(
        Print(id, Lines({u"Строка 1", u"Строка 2", u"Строка 3", u"Строка 4", u"Строка 5"})));
    const auto [code, message] = LastError();
    EXPECT_EQ(code, -1);
    // Killed with nothing left unread, the server's end closes the stream; else it resets it.
    const std::u16string endpoint = Endpoint(comPort_);
    EXPECT_TRUE(message == u"Сервер " + endpoint + u" закрыл соединение" ||
                message == u"Связь с " + endpoint + u" прервана (Windows 10054)");
    EXPECT_TRUE(Close(id));
}

// The scenario script ends the line after the first receipt (ser2net started again on its port,
// its idle timer run out, or, with QUORIN_E2E_COM_PORT set to COM7, the printer program started
// again on its link) and then makes the file QUORIN_E2E_RESTARTED names; the second receipt makes
// the line again by itself.
TEST_F(Network, AConnectionEndedBetweenReceiptsIsMadeAgain) {
    const char* restarted = std::getenv("QUORIN_E2E_RESTARTED");
    ASSERT_NE(restarted, nullptr) << "QUORIN_E2E_RESTARTED is not set";
    Set(u"FeedLines", u"0");
    const std::u16string id = Open();
    ASSERT_EQ(id, u"Quorin-1");
    EXPECT_TRUE(Print(id, Lines({u"Первый чек"})));
    ASSERT_TRUE(AwaitScriptFile(restarted)) << "the connection was not ended";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(Print(id, Lines({u"Второй чек"})));
    ReportHealedCall(std::string(comPort_.begin(), comPort_.end()).c_str(), start);
    EXPECT_EQ(LastError(), NoFailure());
    EXPECT_TRUE(Close(id));
}

// Nothing listens on the port the script gives.
TEST_F(Network, ARefusedConnectionNamesTheServer) {
    EXPECT_EQ(Open(), u"");
    EXPECT_EQ(LastError(), Failure(-1, u"Не удалось подключиться к " + Endpoint(comPort_) +
                                           u" (Windows 10061)"));
}

// A server that accepts and never says a word: the test's own listener on 127.0.0.1. A raw
// server is a silent printer; an RFC 2217 one is a server that does not answer.
class SilentServer : public E2eHost {
protected:
    void SetUp() override {
        E2eHost::SetUp();
        if (HasFatalFailure()) return;
        WSADATA data;
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
        listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int length = sizeof(address);
        ASSERT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        ASSERT_EQ(listen(listener_, 4), 0);
        ASSERT_EQ(getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length), 0);
        const std::string port = std::to_string(ntohs(address.sin_port));
        endpoint_ = u"127.0.0.1:" + std::u16string(port.begin(), port.end());
    }
    void TearDown() override {
        if (listener_ != INVALID_SOCKET) closesocket(listener_);
        E2eHost::TearDown();
    }

    SOCKET listener_ = INVALID_SOCKET;
    std::u16string endpoint_;
};

TEST_F(SilentServer, FailsWithinTheLimitsOfItsMode) {
    Set(u"ComPort", u"socket://" + endpoint_);
    EXPECT_EQ(Open(), u"");
    EXPECT_EQ(LastError(), Failure(-1, kNotAcknowledgedStatus));
    Set(u"ComPort", u"rfc2217://" + endpoint_);
    EXPECT_EQ(Open(), u"");
    EXPECT_EQ(LastError(), Failure(-1, u"Сервер " + endpoint_ + u" не отвечает"));
}

}  // namespace
}  // namespace rawhost
