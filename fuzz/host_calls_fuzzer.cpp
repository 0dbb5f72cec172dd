// The host's side of the slots played at random: method indices, argument counts, argument types
// and values, a memory manager that refuses or throws, a scripted printer on a virtual clock,
// language notifications and Done. Every slot must return normally, hand over only strings in live
// host memory, release the lock and leave a last error that tells what happened.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "addin/add_in.h"
#include "addin/host_abi.h"
#include "addin/method_table.h"
#include "fuzz_check.h"
#include "host_calls_printer.h"

namespace quorin::fuzzing {
namespace {

constexpr std::u16string_view kInternalError = u"Внутренняя ошибка драйвера Quorin";
constexpr std::u16string_view kMemoryError = u"Ошибка выделения памяти 1С";
constexpr size_t kMaxCallsPerInput = 48;
// The argument array has this many slots whatever count is passed, so it must not be smaller than
// the largest parameterCount in the method table.
constexpr long kMaxArguments = 9;

// The host's allocator: knows every block it handed out, refuses or throws on request, and
// treats a free of anything it does not own as a finding.
class HostMemory final : public IMemoryManager {
public:
    enum class Mode { Accept, RefuseAfter, ThrowAfter };

    // Blocks still held when the session ends are released without a finding.
    ~HostMemory() override {
        for (auto& [block, size] : blocks_) std::free(block);
    }

    // Refuses or throws from the countdown's end on.
    bool AllocMemory(void** memory, unsigned long bytes) override {
        // The countdown is the number of allocations that still succeed: with 2, the first two
        // pass and the third fails. It keeps falling below zero, so later allocations fail as well
        // until SetState changes the mode.
        if (state_.mode != Mode::Accept && state_.countdown-- <= 0) {
            if (state_.mode == Mode::ThrowAfter) throw std::runtime_error("host allocator failed");
            return false;
        }
        // A request for zero bytes still gets a block with an address of its own, while the map
        // keeps the size that was asked for.
        void* block = std::malloc(bytes == 0 ? 1 : bytes);
        blocks_[block] = bytes;
        *memory = block;
        return true;
    }

    void FreeMemory(void** memory) override {
        Require(memory != nullptr, "FreeMemory with a null place");
        // Erasing the entry below means that a second free of the same block is not found here and
        // is reported, before std::free could damage the heap.
        auto found = blocks_.find(*memory);
        Require(found != blocks_.end(), "driver freed memory the host never gave it");
        std::free(found->first);
        blocks_.erase(found);
        *memory = nullptr;
    }

    // Mode and countdown travel together so that ReadLastError can set the allocator's behaviour
    // aside and put it back. The blocks are not part of it and stay registered across the switch.
    struct State {
        Mode mode = Mode::Accept;
        int countdown = 0;
    };
    State state() const { return state_; }
    void SetState(State state) { state_ = state; }

    // A string handed to the host: a live block of exactly 2n + 2 bytes ending in a zero.
    std::u16string TakeString(const WCHAR_T* text, uint32_t length, const char* where) {
        // The address is looked up before anything is read through it, so a null or foreign
        // pointer becomes a finding instead of a bad read.
        auto found = blocks_.find(const_cast<WCHAR_T*>(text));
        Require(found != blocks_.end(), "string not in host memory:", where);
        Require(found->second == 2ul * length + 2, "string block of the wrong size:", where);
        Require(text[length] == 0, "string without its terminating zero:", where);
        std::u16string copy(reinterpret_cast<const char16_t*>(text), length);
        // Taking a string ends its life. The copy is made first, and the text pointer must not be
        // used or taken again afterwards.
        void* block = found->first;
        FreeMemory(&block);
        return copy;
    }

private:
    std::map<void*, unsigned long> blocks_;
    State state_;
};

// Setting names, values and other short texts share one list and are drawn without regard to the
// argument's position, so a name may arrive where a value belongs.
const std::u16string kArgumentTexts[] = {
    u"ComPort", u"BaudRate", u"CutPaper", u"FeedLines", u"LineLength", u"COM7",  u"COM3",
    u"com7",    u"COM1",     u"9600",     u"115200",    u"true",       u"false", u"7",
    u"0",       u"48",       u"64",       u"Quorin-1",  u"Quorin-2",   u"",
};

// Random bytes seldom form XML, so whole documents are kept ready to get calls past the parser.
const std::u16string kDocuments[] = {
    u"<Document><Positions><TextString Text=\"Итого 1 795,00&#10;Сдача 205,00\"/>"
    u"<Barcode Type=\"EAN13\" ValueBase64=\"NDg3MDIwNzMxMDA3NQ==\"/>"
    u"<Barcode BarcodeType=\"QR\" Barcode=\"https://check.example.kz/r?n=1\"/>"
    u"</Positions></Document>",
    u"<Document><Positions><TextString Text=\"Сәлем әлем, this line is longer than forty-eight "
    u"columns\"/></Positions></Document>",
    u"<Document><Positions/></Document>",
    u"<Document><Positions><Note/></Positions></Document>",
    u"<Document><Positions><TextString Text=\"ä\"/></Positions></Document>",
};

// Texts the variants point at stay in place for the whole input.
class CallBuilder {
public:
    explicit CallBuilder(FuzzedDataProvider& input) : input_(input) {}

    // A device id the driver handed out, so that later calls can name a printer it knows.
    void Remember(std::u16string deviceId) { deviceIds_.push_back(std::move(deviceId)); }

    std::u16string Text() {
        switch (input_.ConsumeIntegralInRange(0, 3)) {
            case 0:
                return kArgumentTexts[input_.ConsumeIntegralInRange<size_t>(
                    0, std::size(kArgumentTexts) - 1)];
            case 1:
                return kDocuments[input_.ConsumeIntegralInRange<size_t>(0,
                                                                        std::size(kDocuments) - 1)];
            case 2:
                // Until Open has handed out an id there is nothing to choose from, and the draw
                // falls through to random text.
                if (!deviceIds_.empty()) {
                    return deviceIds_[input_.ConsumeIntegralInRange<size_t>(0,
                                                                            deviceIds_.size() - 1)];
                }
                break;
            default:
                break;
        }
        // Up to 256 bytes become up to 128 units, and an odd last byte is dropped. The units are
        // copied as they come, so unpaired surrogates and embedded zeros can occur.
        const std::string bytes = input_.ConsumeRandomLengthString(256);
        std::u16string text(bytes.size() / 2, u'\0');
        std::memcpy(text.data(), bytes.data(), text.size() * 2);
        return text;
    }

    tVariant Argument() {
        tVariant variant;
        // Call compares variants with memcmp, so the whole structure is cleared first, including
        // the bytes that the chosen type does not set.
        std::memset(&variant, 0, sizeof(variant));
        switch (input_.ConsumeIntegralInRange(0, 10)) {
            case 0:
                variant.vt = VTYPE_EMPTY;
                break;
            case 1:
                variant.vt = VTYPE_NULL;
                break;
            case 2:
                variant.vt = VTYPE_I2;
                variant.shortVal = input_.ConsumeIntegral<int16_t>();
                break;
            case 3:
                variant.vt = VTYPE_I4;
                variant.lVal = input_.ConsumeIntegral<int32_t>();
                break;
            case 4:
                variant.vt = VTYPE_R8;
                variant.dblVal = Double();
                break;
            case 5:
                variant.vt = VTYPE_BOOL;
                variant.bVal = input_.ConsumeBool();
                break;
            case 6:
                variant.vt = VTYPE_I8;
                variant.llVal = input_.ConsumeIntegral<int64_t>();
                break;
            case 7: {
                // A string with a null pointer, sometimes with a length that claims characters.
                variant.vt = VTYPE_PWSTR;
                variant.pwstrVal = nullptr;
                variant.wstrLen = input_.ConsumeBool() ? 0 : input_.ConsumeIntegral<uint32_t>();
                break;
            }
            case 8:
                // A type the driver does not read, with whatever bytes in it.
                variant.vt = input_.ConsumeIntegral<TYPEVAR>();
                variant.llVal = input_.ConsumeIntegral<int64_t>();
                break;
            default: {
                // The text is stored before its address is taken, because the variant holds only a
                // pointer into texts_.
                texts_.push_back(Text());
                std::u16string& text = texts_.back();
                variant.vt = VTYPE_PWSTR;
                variant.pwstrVal = reinterpret_cast<WCHAR_T*>(text.data());
                // The host's strings need no terminator; the length alone counts.
                variant.wstrLen = static_cast<uint32_t>(text.size());
                break;
            }
        }
        return variant;
    }

private:
    double Double() {
        switch (input_.ConsumeIntegralInRange(0, 3)) {
            case 0:
                return std::numeric_limits<double>::quiet_NaN();
            case 1:
                return input_.ConsumeBool() ? std::numeric_limits<double>::infinity()
                                            : -std::numeric_limits<double>::infinity();
            case 2:
                // Whole numbers and halves from -2 to 1000001.5, such as 7 or 7.5, so a conversion
                // to an integer meets fractions and negative values as well as plain ones.
                return static_cast<double>(input_.ConsumeIntegralInRange<int64_t>(-2, 1000001)) +
                       (input_.ConsumeBool() ? 0.5 : 0.0);
            default:
                return input_.ConsumeFloatingPoint<double>();
        }
    }

    FuzzedDataProvider& input_;
    // A deque leaves its elements where they are when it grows at the end. A vector would move the
    // strings, and a short text kept inside the string object would leave earlier variants with
    // dangling pointers.
    std::deque<std::u16string> texts_;
    std::vector<std::u16string> deviceIds_;
};

// The defaults, code 0 with an empty message, are also what a successful call leaves behind.
struct LastError {
    int32_t code = 0;
    std::u16string message;
};

class HostSession {
public:
    explicit HostSession(FuzzedDataProvider& input)
        : input_(input), builder_(input), printer_(input), addIn_(printer_.Services()) {}

    void Run() {
        // About one session in sixteen runs without a memory manager. The choice is made once,
        // before the first call, and hasMemory_ then tells the checks which answers they can
        // expect.
        hasMemory_ = input_.ConsumeIntegralInRange(0, 15) != 0;
        if (hasMemory_) addIn_.setMemManager(&memory_);
        // A step begun on the last bytes still finishes: once the input is used up, the provider
        // returns the lower bound of each requested range.
        for (size_t step = 0; step < kMaxCallsPerInput && input_.remaining_bytes() > 0; ++step) {
            // Values 5 to 12 all lead to Call, so eight of the thirteen outcomes are method calls
            // and the rest change the conditions around them.
            switch (input_.ConsumeIntegralInRange(0, 12)) {
                case 0:
                    Language();
                    break;
                case 1:
                    try {
                        addIn_.Done();
                    } catch (...) {
                        Finding("a failure escaped Done");
                    }
                    ExpectUnlocked();
                    break;
                case 2:
                    Lookup();
                    break;
                case 3:
                    MemoryMode();
                    break;
                case 4:
                    printer_.Script();
                    break;
                default:
                    Call();
                    break;
            }
        }
    }

private:
    long Index() {
        if (input_.ConsumeIntegralInRange(0, 15) == 0) {
            // The nearest indices on both sides of the table and the extremes of long. The random
            // last entry may still land inside the table, so callers work out for themselves
            // whether the index is valid.
            const long outside[] = {-1, kMethodCount, std::numeric_limits<long>::min(),
                                    std::numeric_limits<long>::max(),
                                    static_cast<long>(input_.ConsumeIntegral<int32_t>())};
            return outside[input_.ConsumeIntegralInRange<size_t>(0, std::size(outside) - 1)];
        }
        return input_.ConsumeIntegralInRange<long>(0, kMethodCount - 1);
    }

    void Call() {
        const long index = Index();
        const bool inTable = index >= 0 && index < kMethodCount;
        long count = inTable ? FindMethodRow(index)->parameterCount : 0;
        // Mostly the count matches the table, so that calls get through to the methods. One time
        // in eight it is drawn from -1 to 9, which may still be the right number.
        if (input_.ConsumeIntegralInRange(0, 7) == 0) {
            count = input_.ConsumeIntegralInRange<long>(-1, kMaxArguments);
        }
        std::vector<tVariant> arguments(static_cast<size_t>(kMaxArguments));
        // All nine slots are filled even when count is smaller, so a write beyond count shows up
        // as a changed slot and not as damage to other memory.
        for (tVariant& argument : arguments) argument = builder_.Argument();
        const bool nullArguments = input_.ConsumeIntegralInRange(0, 15) == 0;
        const bool nullResult = input_.ConsumeIntegralInRange(0, 15) == 0;
        const bool asProc = input_.ConsumeIntegralInRange(0, 3) == 0;

        // The result starts out with random content, so a refused call that writes to it can be
        // noticed, and an accepted one cannot rely on an empty variant.
        tVariant result = builder_.Argument();
        const std::vector<tVariant> argumentsBefore = arguments;
        const tVariant resultBefore = result;
        tVariant* argumentArray = nullArguments ? nullptr : arguments.data();
        // The rule the call slots are held to, written out independently of them. A null array is
        // fine when count is 0, and a null result is fine for CallAsProc, which has none. Testing
        // inTable first keeps FindMethodRow from being asked for a row outside the table.
        const bool refused = !inTable || count != FindMethodRow(index)->parameterCount ||
                             (count > 0 && nullArguments) || (nullResult && !asProc);

        bool accepted = false;
        try {
            accepted = asProc ? addIn_.CallAsProc(index, argumentArray, count)
                              : addIn_.CallAsFunc(index, nullResult ? nullptr : &result,
                                                  argumentArray, count);
        } catch (...) {
            Finding("a failure escaped a call slot");
        }
        // Works in both directions: accepting a bad call and refusing a good one are both
        // findings.
        Require(accepted == !refused, "call accepted or refused against the table");

        if (refused) {
            Require(std::memcmp(&result, &resultBefore, sizeof(result)) == 0,
                    "a refused call wrote its result");
            Require(std::memcmp(arguments.data(), argumentsBefore.data(),
                                arguments.size() * sizeof(tVariant)) == 0,
                    "a refused call wrote its arguments");
            ExpectLastError(lastError_);
            return;
        }

        // Strings the driver wrote into arguments are the host's now.
        for (size_t i = 0; i < arguments.size(); ++i) {
            if (std::memcmp(&arguments[i], &argumentsBefore[i], sizeof(tVariant)) == 0) continue;
            Require(static_cast<long>(i) < count, "driver wrote past the argument count");
            if (arguments[i].vt == VTYPE_PWSTR) {
                // Taking the string checks the block and frees it, so this must happen for empty
                // strings and for methods other than Open as well.
                std::u16string text =
                    memory_.TakeString(arguments[i].pwstrVal, arguments[i].wstrLen, "out-argument");
                if (index == kOpenMethod && !text.empty()) builder_.Remember(std::move(text));
            }
        }

        bool succeeded = false;
        // A string or an integer counts as success by its type alone; a boolean carries success in
        // its value. GetVersion and GetLastError have their own result types, so from them a
        // boolean can only be false.
        if (!asProc) {
            if (result.vt == VTYPE_PWSTR) {
                Require(index == kGetVersionMethod, "string result from a method that has none");
                Require(memory_.TakeString(result.pwstrVal, result.wstrLen, "result") == u"1.0.0.8",
                        "wrong version");
                succeeded = true;
            } else if (result.vt == VTYPE_I4) {
                Require(index == kGetLastErrorMethod, "integer result from a method that has none");
                succeeded = true;
            } else {
                Require(result.vt == VTYPE_BOOL, "result is neither boolean, integer nor text");
                succeeded = result.bVal;
                Require(!succeeded || (index != kGetVersionMethod && index != kGetLastErrorMethod),
                        "boolean true from GetVersion or GetLastError");
            }
        }

        // Read before the hasMemory_ test, so that a lock left held is noticed in sessions without
        // memory too.
        const LastError after = ReadLastError();
        if (!hasMemory_) return;
        if (index == kGetVersionMethod || index == kGetLastErrorMethod) {
            // They touch the last error only when handing over their string failed.
            if (succeeded || asProc) return;
            // An allocator that throws raises something other than a DriverError, so the internal
            // error is acceptable in that mode, beside the ordinary memory message.
            Require(after.code == -1 && (after.message == kMemoryError ||
                                         (throwingAllocator_ && after.message == kInternalError)),
                    "GetVersion or GetLastError failed with another message", Utf8(after.message));
            return;
        }
        if (!asProc) {
            // True must come with code 0 and an empty message, and false with at least one of them
            // set. CallAsProc gives no result to compare, so for it only the checks below apply.
            Require(succeeded == (after.code == 0 && after.message.empty()),
                    "result and last error disagree", Utf8(after.message));
        }
        if (after.code != 0) {
            Require(!after.message.empty(), "a failure without a message");
            Require(after.message != kInternalError || throwingAllocator_,
                    "a failure other than DriverError reached the dispatcher");
        }
    }

    // GetLastError on a host that always has memory: it must get the lock (a lock left held by
    // the call before would hang here, which libFuzzer reports as a timeout).
    LastError ReadLastError() {
        // The reading itself allocates a string. Without this switch it could fail, or use up a
        // countdown meant for the next call under test.
        const HostMemory::State state = memory_.state();
        memory_.SetState({});
        tVariant result;
        tVariant message;
        std::memset(&result, 0, sizeof(result));
        std::memset(&message, 0, sizeof(message));
        bool accepted = false;
        try {
            accepted = addIn_.CallAsFunc(kGetLastErrorMethod, &result, &message, 1);
        } catch (...) {
            Finding("a failure escaped GetLastError");
        }
        memory_.SetState(state);
        Require(accepted, "GetLastError refused");
        // With no manager the message cannot be handed over: the call is accepted but answers
        // false, and the stored value is returned as it stands.
        if (!hasMemory_) {
            Require(result.vt == VTYPE_BOOL && !result.bVal, "GetLastError without memory");
            return lastError_;
        }
        Require(result.vt == VTYPE_I4 && message.vt == VTYPE_PWSTR, "GetLastError's variants");
        lastError_.code = result.lVal;
        lastError_.message = memory_.TakeString(message.pwstrVal, message.wstrLen, "last error");
        return lastError_;
    }

    void ExpectLastError(const LastError& expected) {
        const LastError now = ReadLastError();
        if (!hasMemory_) return;
        Require(now.code == expected.code && now.message == expected.message,
                "a refused call changed the last error");
    }

    void ExpectUnlocked() { ExpectLastError(lastError_); }

    void Language() {
        // Empty and one-letter codes stand beside longer ones, and the pointer may be null, so
        // neither slot can count on two letters being there.
        const std::u16string codes[] = {u"", u"e", u"ru", u"RU", u"en_US", u"kk", u"r"};
        const std::u16string& code =
            codes[input_.ConsumeIntegralInRange<size_t>(0, std::size(codes) - 1)];
        const WCHAR_T* text =
            input_.ConsumeBool() ? nullptr : reinterpret_cast<const WCHAR_T*>(code.c_str());
        const bool locale = input_.ConsumeBool();
        try {
            if (locale) {
                addIn_.SetLocale(text);
            } else {
                addIn_.SetUserInterfaceLanguageCode(text);
            }
        } catch (...) {
            Finding("a failure escaped a language notification");
        }
        ExpectUnlocked();
    }

    void Lookup() {
        const long index = Index();
        const long alias = input_.ConsumeIntegralInRange<long>(-1, 2);
        const bool inTable = index >= 0 && index < kMethodCount;
        // An index outside the table must give 0 parameters and no return value; each method
        // inside it must report one.
        Require(addIn_.GetNParams(index) == (inTable ? FindMethodRow(index)->parameterCount : 0),
                "GetNParams");
        Require(addIn_.HasRetVal(index) == inTable, "HasRetVal");
        const WCHAR_T* name = nullptr;
        try {
            name = addIn_.GetMethodName(index, alias);
        } catch (...) {
            Finding("a failure escaped GetMethodName");
        }
        // Null is accepted without asking why, since the index, the alias or the allocator may be
        // the cause. A name that does come back must lead FindMethod to the same index.
        if (name != nullptr) {
            // The slot returns no length, so it is counted up to the first zero. TakeString then
            // confirms that this zero is the last unit of the block.
            uint32_t length = 0;
            while (name[length] != 0) ++length;
            const std::u16string copy = memory_.TakeString(name, length, "method name");
            Require(addIn_.FindMethod(reinterpret_cast<const WCHAR_T*>(copy.c_str())) == index,
                    "a method's own name finds another index", Utf8(copy));
        }
        const std::u16string text = builder_.Text();
        const long found = addIn_.FindMethod(reinterpret_cast<const WCHAR_T*>(text.c_str()));
        Require(found >= -1 && found < kMethodCount, "FindMethod out of range");
        WCHAR_T* extension = nullptr;
        bool registered = false;
        try {
            registered = addIn_.RegisterExtensionAs(&extension);
        } catch (...) {
            Finding("a failure escaped RegisterExtensionAs");
        }
        if (registered) {
            // The name has 20 characters, so its block must be 42 bytes long. The literal and the
            // number have to change together.
            Require(memory_.TakeString(extension, 20, "extension name") == u"QuorinReceiptPrinter",
                    "extension name");
        }
    }

    void MemoryMode() {
        const HostMemory::Mode modes[] = {HostMemory::Mode::Accept, HostMemory::Mode::RefuseAfter,
                                          HostMemory::Mode::ThrowAfter};
        const HostMemory::Mode mode = modes[input_.ConsumeIntegralInRange(0, 2)];
        // A countdown of 0 makes the very next allocation fail; larger ones let a call get part of
        // the way before it does.
        memory_.SetState({mode, input_.ConsumeIntegralInRange(0, 8)});
        throwingAllocator_ = mode == HostMemory::Mode::ThrowAfter;
    }

    // The order of the members matters. The add-in is built from the printer's services, so it
    // comes after the printer, and it is destroyed before the printer and the memory it may still
    // use.
    FuzzedDataProvider& input_;
    CallBuilder builder_;
    HostMemory memory_;
    FuzzPrinter printer_;
    AddIn addIn_;
    LastError lastError_;
    bool hasMemory_ = true;
    bool throwingAllocator_ = false;
};

}  // namespace
}  // namespace quorin::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FuzzedDataProvider input(bytes, size);
    // Each input gets its own add-in, printer and host memory, and they are gone when it returns.
    quorin::fuzzing::HostSession session(input);
    session.Run();
    return 0;
}
