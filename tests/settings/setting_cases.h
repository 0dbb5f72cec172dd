/*
 * Provides the tables for testing driver settings: values a host may pass for each setting, with
 * either the text stored afterwards or the message of the refusal. Small factories make a
 * HostValue, MakeVariant turns it into the variant the host interface uses, and Describe puts it
 * into words. StoredValue reads one field back in the text form of the tables, while SameSettings
 * compares whole records, as needed to see that a refusal changed nothing. StartingRecords
 * supplies the states to start from.
 */
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "addin/host_abi.h"
#include "settings/driver_settings.h"
#include "support/host_fixture.h"

namespace quorin::testing {

// A value as the host hands it to SetParameter, in any of the variant types it may use.
struct HostValue {
    // Selects which field below counts: text for String, integer for the three integer kinds, real
    // for Double and flag for Bool. Empty, Null and Date carry no value, and the other fields keep
    // their defaults.
    enum class Kind { String, Int16, Int32, Int64, Double, Bool, Empty, Null, Date };
    Kind kind = Kind::Empty;
    std::u16string text;
    int64_t integer = 0;
    double real = 0.0;
    bool flag = false;
};

inline HostValue OfKind(HostValue::Kind kind) {
    HostValue value;
    value.kind = kind;
    return value;
}
// Copies the characters, so a case may be built from a temporary string, such as the long runs of
// one character in the tables.
inline HostValue Str(std::u16string_view text) {
    HostValue value = OfKind(HostValue::Kind::String);
    value.text = text;
    return value;
}
// All integer widths share one 64-bit field. The kind alone remembers the width, and MakeVariant
// narrows the number again.
inline HostValue Integer(HostValue::Kind kind, int64_t integer) {
    HostValue value = OfKind(kind);
    value.integer = integer;
    return value;
}
// The parameter types of these three keep the number within the width of its kind, so the later
// narrowing in MakeVariant loses nothing.
inline HostValue I16(int16_t value) { return Integer(HostValue::Kind::Int16, value); }
inline HostValue I32(int32_t value) { return Integer(HostValue::Kind::Int32, value); }
inline HostValue I64(int64_t value) { return Integer(HostValue::Kind::Int64, value); }
inline HostValue Dbl(double real) {
    HostValue value = OfKind(HostValue::Kind::Double);
    value.real = real;
    return value;
}
inline HostValue Bool(bool flag) {
    HostValue value = OfKind(HostValue::Kind::Bool);
    value.flag = flag;
    return value;
}
inline HostValue Empty() { return OfKind(HostValue::Kind::Empty); }
inline HostValue Null() { return OfKind(HostValue::Kind::Null); }
// A type the driver never reads (the host's date type).
inline HostValue Date() { return OfKind(HostValue::Kind::Date); }

// Builds the variant for one value. Only the String case uses storage, which is passed on to
// StringVariant; keep it alive as long as the variant is in use. The switch has no default and
// names each kind, so a compiler that warns about unhandled enum values can point here when a kind
// is added.
inline tVariant MakeVariant(const HostValue& value, VariantStrings& storage) {
    switch (value.kind) {
        case HostValue::Kind::String:
            return StringVariant(value.text, storage);
        case HostValue::Kind::Int16:
            return Int16Variant(static_cast<int16_t>(value.integer));
        case HostValue::Kind::Int32:
            return Int32Variant(static_cast<int32_t>(value.integer));
        case HostValue::Kind::Int64:
            return Int64Variant(value.integer);
        case HostValue::Kind::Double:
            return DoubleVariant(value.real);
        case HostValue::Kind::Bool:
            return BoolVariant(value.flag);
        // Starts from an empty variant and changes only the type tag, because null has a type but
        // no value. Date below is made the same way.
        case HostValue::Kind::Null: {
            tVariant variant = EmptyVariant();
            variant.vt = VTYPE_NULL;
            return variant;
        }
        case HostValue::Kind::Date: {
            tVariant variant = EmptyVariant();
            variant.vt = 7;
            return variant;
        }
        // Leaves the switch for the shared return below, which also covers a kind outside the
        // enum.
        case HostValue::Kind::Empty:
            break;
    }
    return EmptyVariant();
}

// Names the type along with the value, because the same number can be judged differently by type:
// -1 as int32 and -1.0 as double are refused with different messages. Doubles are written with six
// decimals, so 9600.5 reads "double 9600.500000".
inline std::string Describe(const HostValue& value) {
    switch (value.kind) {
        case HostValue::Kind::String:
            return "string \"" + Utf8(value.text) + "\"";
        case HostValue::Kind::Int16:
            return "int16 " + std::to_string(value.integer);
        case HostValue::Kind::Int32:
            return "int32 " + std::to_string(value.integer);
        case HostValue::Kind::Int64:
            return "int64 " + std::to_string(value.integer);
        case HostValue::Kind::Double:
            return "double " + std::to_string(value.real);
        case HostValue::Kind::Bool:
            return value.flag ? "bool true" : "bool false";
        case HostValue::Kind::Empty:
            return "empty";
        case HostValue::Kind::Null:
            return "null";
        case HostValue::Kind::Date:
            return "date";
    }
    // Reached only with a kind outside the enum; without it the function could end without
    // returning a value.
    return "?";
}

// The named field of the record in the text form the cases are written in.
inline std::u16string StoredValue(const DriverSettings& settings, std::u16string_view name) {
    // Puts each digit in front of those before it: 48 gives "8", then "48". The loop tests its
    // condition at the end, so 0 still yields "0" and not an empty text.
    auto digits = [](uint32_t value) {
        std::u16string text;
        do {
            text.insert(text.begin(), static_cast<char16_t>(u'0' + value % 10));
            value /= 10;
        } while (value != 0);
        return text;
    };
    if (name == u"ComPort") return settings.ComPort;
    if (name == u"BaudRate") return digits(settings.BaudRate);
    if (name == u"FeedLines") return digits(settings.FeedLines);
    if (name == u"LineLength") return digits(settings.LineLength);
    // The host may give 1 or 0, but the field is a bool, so the tables expect only these two
    // words.
    if (name == u"CutPaper") return settings.CutPaper ? u"true" : u"false";
    // Matches no expected value, so a misspelt name in a table shows up as a wrong result instead
    // of passing.
    return u"<not a setting>";
}

// Lists the fields by hand. A field added to DriverSettings has to be added here too, or a change
// to it would go unnoticed, and likewise to StoredValue and StartingRecords.
inline bool SameSettings(const DriverSettings& left, const DriverSettings& right) {
    return left.ComPort == right.ComPort && left.BaudRate == right.BaudRate &&
           left.CutPaper == right.CutPaper && left.FeedLines == right.FeedLines &&
           left.LineLength == right.LineLength;
}

// Two starting records that differ in every field, so each accepted value is seen to be stored
// from at least one of them and a rejection cannot pass by resetting a field to its default.
inline std::vector<DriverSettings> StartingRecords() {
    DriverSettings changed;
    // These values must stay different from the defaults. The accepted case "com3", for instance,
    // stores COM3, which this record already holds, so only the start from the default record
    // shows that anything was written. In turn, CutPaper false can be seen to be stored only from
    // this record, where it is true.
    changed.ComPort = u"COM3";
    changed.BaudRate = 9600;
    changed.CutPaper = true;
    changed.FeedLines = 12;
    changed.LineLength = 48;
    return {DriverSettings{}, changed};
}

// A value the driver takes. The stored text often differs from the input, since zeros are dropped
// and letter case is evened out. setting is only a view, so it has to refer to a string literal or
// other text that outlives the case.
struct AcceptedCase {
    std::u16string_view setting;
    HostValue value;
    std::u16string stored;  // the field afterwards, as StoredValue writes it
};

// A value the driver refuses. message is the whole expected text, so for the two number messages
// it is the prefix below followed by the quoted input. The same lifetime rule holds for setting as
// in AcceptedCase.
struct RejectedCase {
    std::u16string_view setting;
    HostValue value;
    std::u16string message;
};

// For text that is not one to six decimal digits; the input follows the colon. Leading zeros count
// towards the six: BaudRate takes 001200 as 1200 but refuses 0115200, seven digits, although its
// value is in range. A sign, space or decimal point also leads here, and empty input leaves
// nothing after the colon.
inline const std::u16string kInvalidNumber = u"Некорректное число: ";
// For one to six digits that read as a number but miss the range of the setting. The input is
// quoted as written, so LineLength 0201 is reported as 0201, not 201. For BaudRate, 999999 ends
// here while 1000000 is already an invalid number.
inline const std::u16string kOutOfRange = u"Число вне диапазона: ";
// For a ComPort whose overall form is wrong, with nothing quoted. Once the text starts with COM
// and something follows, the number messages above take over: "COM" alone gets this one, "COM0" is
// out of range and "COM-1" is an invalid number.
inline const std::u16string kPortFormat = u"Укажите COM-порт в формате COM7";
// The only message for a wrong CutPaper text or integer; there is no separate range message, so 2
// and "yes" are answered alike.
inline const std::u16string kCutPaperBoolean =
    u"Параметр CutPaper должен иметь логическое значение";
// For a double that is not a whole number from 0 to 999999. This is decided before the rule of the
// setting: 1.5 for ComPort gets this message, not kPortFormat. 999999.0 passes this step and then
// fails on the BaudRate range, and -0.0 counts as 0.
inline const std::u16string kIntegerExpected = u"Для параметра ожидается целое число";
// For a variant type the driver does not read, whichever setting it is meant for; the date stands
// for these.
inline const std::u16string kStringExpected = u"Ожидался строковый параметр";

// Concentrates on limits and on spellings that have to be evened out. cOm07 becomes COM07 in
// capitals, its rest 07 is read as 7, and COM7 is stored. Range ends appear for the numbers: 1200
// and 115200, 0 and 99, 0 and 200. The long device path is the 5 characters of /dev/ and 250 more,
// 255 in all; one more is refused in RejectedValues. An empty value is taken only by LineLength,
// where it means 0.
inline std::vector<AcceptedCase> AcceptedValues() {
    return {
        // ComPort: any letter case, leading zeros dropped, stored as COM and the number.
        {u"ComPort", Str(u"COM7"), u"COM7"},
        {u"ComPort", Str(u"com3"), u"COM3"},
        {u"ComPort", Str(u"Com7"), u"COM7"},
        {u"ComPort", Str(u"cOm07"), u"COM7"},
        {u"ComPort", Str(u"COM000007"), u"COM7"},
        {u"ComPort", Str(u"COM000012"), u"COM12"},
        {u"ComPort", Str(u"COM1"), u"COM1"},
        {u"ComPort", Str(u"COM65535"), u"COM65535"},
        {u"ComPort", Str(u"com065535"), u"COM65535"},
        // On Linux, the build these tests run in, a device path under /dev/ is kept as given.
        {u"ComPort", Str(u"/dev/ttyUSB0"), u"/dev/ttyUSB0"},
        {u"ComPort", Str(u"/dev/ttyACM0"), u"/dev/ttyACM0"},
        {u"ComPort", Str(u"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"),
         u"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"},
        {u"ComPort", Str(u"/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0"),
         u"/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0"},
        {u"ComPort", Str(u"/dev/pts/3"), u"/dev/pts/3"},
        {u"ComPort", Str(u"/dev/" + std::u16string(250, u'x')),
         u"/dev/" + std::u16string(250, u'x')},
        // A serial server: the scheme in small letters, the port without leading zeros.
        {u"ComPort", Str(u"rfc2217://192.168.1.50:2217"), u"rfc2217://192.168.1.50:2217"},
        {u"ComPort", Str(u"RFC2217://10.0.0.7:02217"), u"rfc2217://10.0.0.7:2217"},
        {u"ComPort", Str(u"Socket://127.0.0.1:4001"), u"socket://127.0.0.1:4001"},
        {u"ComPort", Str(u"socket://[FD00::5]:65535"), u"socket://[FD00::5]:65535"},

        // BaudRate: a range, not a list of standard speeds.
        {u"BaudRate", Str(u"9600"), u"9600"},
        {u"BaudRate", Str(u"1200"), u"1200"},
        {u"BaudRate", Str(u"12345"), u"12345"},
        {u"BaudRate", Str(u"115200"), u"115200"},
        {u"BaudRate", Str(u"001200"), u"1200"},
        {u"BaudRate", I16(9600), u"9600"},
        {u"BaudRate", I16(1200), u"1200"},
        {u"BaudRate", I32(9600), u"9600"},
        {u"BaudRate", I32(115200), u"115200"},
        {u"BaudRate", I64(57600), u"57600"},
        {u"BaudRate", Dbl(9600.0), u"9600"},
        {u"BaudRate", Dbl(115200.0), u"115200"},

        // FeedLines: 0..99.
        {u"FeedLines", Str(u"0"), u"0"},
        {u"FeedLines", Str(u"99"), u"99"},
        {u"FeedLines", Str(u"007"), u"7"},
        {u"FeedLines", Str(u"000003"), u"3"},
        {u"FeedLines", I16(0), u"0"},
        {u"FeedLines", I32(99), u"99"},
        {u"FeedLines", I64(25), u"25"},
        {u"FeedLines", Dbl(3.0), u"3"},
        {u"FeedLines", Dbl(-0.0), u"0"},

        // LineLength: 0..200, any width of the range; no value at all means the printer's own.
        {u"LineLength", Str(u""), u"0"},
        {u"LineLength", Empty(), u"0"},
        {u"LineLength", Null(), u"0"},
        {u"LineLength", Str(u"0"), u"0"},
        {u"LineLength", Str(u"17"), u"17"},
        {u"LineLength", Str(u"200"), u"200"},
        {u"LineLength", Str(u"048"), u"48"},
        {u"LineLength", I16(200), u"200"},
        {u"LineLength", I32(32), u"32"},
        {u"LineLength", I64(0), u"0"},
        {u"LineLength", Dbl(42.0), u"42"},

        // CutPaper: a host boolean, the integers 1 and 0, and the exact texts.
        {u"CutPaper", Bool(true), u"true"},
        {u"CutPaper", Bool(false), u"false"},
        {u"CutPaper", Str(u"true"), u"true"},
        {u"CutPaper", Str(u"1"), u"true"},
        {u"CutPaper", Str(u"false"), u"false"},
        {u"CutPaper", Str(u"0"), u"false"},
        {u"CutPaper", I16(1), u"true"},
        {u"CutPaper", I32(1), u"true"},
        {u"CutPaper", I32(0), u"false"},
        {u"CutPaper", I64(0), u"false"},
        {u"CutPaper", Dbl(1.0), u"true"},
        {u"CutPaper", Dbl(0.0), u"false"},
    };
}

// Expects a value to be judged as text once its type is accepted: int16 -9600 is quoted as -9600,
// a bool for BaudRate as true, and int32 7 for ComPort fails like the text 7. A path or serial
// server address that breaks a rule gets kPortFormat whatever the rule, so a port of 0 or 65536
// after an address is not a range error there, unlike COM0 and COM65536.
inline std::vector<RejectedCase> RejectedValues() {
    // C++ leaves the conversion of NaN or infinity to an integer undefined, so a double has to be
    // checked before it is cast.
    const double notANumber = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // Some cases guard one step each. 4294967296 is 2 to the power 32 and would become 0, a valid
    // LineLength, if it were cut to 32 bits before the check. Quoting stops after 64 characters:
    // 64 nines appear in full, while 65 lose the last one and gain an ellipsis. In the emoji case
    // 63 nines and the emoji make 64 characters, so its surrogate pair stays whole although it
    // takes two UTF-16 units. The lowest int32 is written as a subtraction because 2147483648 does
    // not fit an int.
    return {
        // ComPort: the form is checked first, then the number after COM.
        {u"ComPort", Str(u"COM"), kPortFormat},
        {u"ComPort", Str(u"7"), kPortFormat},
        {u"ComPort", Str(u""), kPortFormat},
        {u"ComPort", Empty(), kPortFormat},
        {u"ComPort", Str(u"\\\\.\\COM7"), kPortFormat},
        {u"ComPort", Str(u"СОМ7"), kPortFormat},  // Cyrillic letters
        {u"ComPort", Str(u"PORT7"), kPortFormat},
        {u"ComPort", Str(u" COM7"), kPortFormat},
        {u"ComPort", I32(7), kPortFormat},
        {u"ComPort", Bool(true), kPortFormat},
        {u"ComPort", Str(u"COM0"), kOutOfRange + u"0"},
        {u"ComPort", Str(u"COM00"), kOutOfRange + u"00"},
        {u"ComPort", Str(u"COM65536"), kOutOfRange + u"65536"},
        {u"ComPort", Str(u"COM999999"), kOutOfRange + u"999999"},
        {u"ComPort", Str(u"COM0000007"), kInvalidNumber + u"0000007"},
        {u"ComPort", Str(u"COM 7"), kInvalidNumber + u" 7"},
        {u"ComPort", Str(u"COM7 "), kInvalidNumber + u"7 "},
        {u"ComPort", Str(u"com1x"), kInvalidNumber + u"1X"},
        {u"ComPort", Str(u"COM-1"), kInvalidNumber + u"-1"},
        {u"ComPort", Str(u"COM+1"), kInvalidNumber + u"+1"},
        {u"ComPort", Str(u"COM7:"), kInvalidNumber + u"7:"},
        {u"ComPort", Str(u"COM٣"), kInvalidNumber + u"٣"},    // Arabic-Indic digit three
        {u"ComPort", Str(u"COM７"), kInvalidNumber + u"７"},  // full-width digit seven
        {u"ComPort", Str(u"comé"), kInvalidNumber + u"é"},    // only a..z are made capital
        // A long rest is quoted by its first 64 characters, upper-cased, and an ellipsis.
        {u"ComPort", Str(u"com" + std::u16string(64, u'x')),
         kInvalidNumber + std::u16string(64, u'X')},
        {u"ComPort", Str(u"com" + std::u16string(65, u'x')),
         kInvalidNumber + std::u16string(64, u'X') + u"…"},
        {u"ComPort", Str(u"COM" + std::u16string(100000, u'7')),
         kInvalidNumber + std::u16string(64, u'7') + u"…"},
        {u"ComPort", Dbl(1.5), kIntegerExpected},
        {u"ComPort", Date(), kStringExpected},
        // Device paths: absolute, under /dev/ and never out of it, printable ASCII, exact case.
        {u"ComPort", Str(u"/dev/"), kPortFormat},
        {u"ComPort", Str(u"/dev"), kPortFormat},
        {u"ComPort", Str(u"/DEV/ttyUSB0"), kPortFormat},
        {u"ComPort", Str(u"dev/ttyUSB0"), kPortFormat},
        {u"ComPort", Str(u"/tmp/ttyUSB0"), kPortFormat},
        {u"ComPort", Str(u"/dev/../etc/passwd"), kPortFormat},
        {u"ComPort", Str(u"/dev/serial/../../root/port"), kPortFormat},
        {u"ComPort", Str(u"/dev/.."), kPortFormat},
        {u"ComPort", Str(u"/dev/tty USB0"), kPortFormat},
        {u"ComPort", Str(u"/dev/ttyUSB0\n"), kPortFormat},
        {u"ComPort", Str(u"/dev/порт"), kPortFormat},
        {u"ComPort", Str(u"/dev/" + std::u16string(251, u'x')), kPortFormat},
        // Serial servers: numeric addresses only, a port 1 to 65535.
        {u"ComPort", Str(u"rfc2217://printer.local:2217"), kPortFormat},
        {u"ComPort", Str(u"rfc2217://localhost:2217"), kPortFormat},
        {u"ComPort", Str(u"telnet://127.0.0.1:23"), kPortFormat},
        {u"ComPort", Str(u"rfc2217://127.0.0.1"), kPortFormat},
        {u"ComPort", Str(u"rfc2217://127.0.0.1:0"), kPortFormat},
        {u"ComPort", Str(u"socket://127.0.0.1:65536"), kPortFormat},
        {u"ComPort", Str(u"socket://127.0.0.01:4001"), kPortFormat},
        {u"ComPort", Str(u"socket://::1:4001"), kPortFormat},
        {u"ComPort", Str(u"socket://[fe80::1%eth0]:4001"), kPortFormat},
        {u"ComPort", Str(u"socket://127.0.0.1:4001/"), kPortFormat},

        // BaudRate.
        {u"BaudRate", Str(u"1199"), kOutOfRange + u"1199"},
        {u"BaudRate", Str(u"115201"), kOutOfRange + u"115201"},
        {u"BaudRate", Str(u"0"), kOutOfRange + u"0"},
        {u"BaudRate", Str(u"999999"), kOutOfRange + u"999999"},
        {u"BaudRate", Str(u"0115200"), kInvalidNumber + u"0115200"},
        {u"BaudRate", Str(u"1000000"), kInvalidNumber + u"1000000"},
        {u"BaudRate", Str(u""), kInvalidNumber},
        {u"BaudRate", Empty(), kInvalidNumber},
        {u"BaudRate", Null(), kInvalidNumber},
        {u"BaudRate", Str(u"+9600"), kInvalidNumber + u"+9600"},
        {u"BaudRate", Str(u" 9600"), kInvalidNumber + u" 9600"},
        {u"BaudRate", Str(u"9600 "), kInvalidNumber + u"9600 "},
        {u"BaudRate", Str(u"96 00"), kInvalidNumber + u"96 00"},
        {u"BaudRate", Str(u"9600.0"), kInvalidNumber + u"9600.0"},
        {u"BaudRate", Str(u"9.6e3"), kInvalidNumber + u"9.6e3"},
        {u"BaudRate", Str(u"fast"), kInvalidNumber + u"fast"},
        {u"BaudRate", I16(1199), kOutOfRange + u"1199"},
        {u"BaudRate", I16(-9600), kInvalidNumber + u"-9600"},
        {u"BaudRate", I32(115201), kOutOfRange + u"115201"},
        {u"BaudRate", I32(-2147483647 - 1), kInvalidNumber + u"-2147483648"},
        {u"BaudRate", I64(10000000000), kInvalidNumber + u"10000000000"},
        {u"BaudRate", Dbl(999999.0), kOutOfRange + u"999999"},
        {u"BaudRate", Dbl(9600.5), kIntegerExpected},
        {u"BaudRate", Dbl(-1.0), kIntegerExpected},
        {u"BaudRate", Dbl(1000000.0), kIntegerExpected},
        {u"BaudRate", Dbl(notANumber), kIntegerExpected},
        {u"BaudRate", Dbl(infinity), kIntegerExpected},
        {u"BaudRate", Bool(true), kInvalidNumber + u"true"},
        {u"BaudRate", Date(), kStringExpected},

        // FeedLines.
        {u"FeedLines", Str(u"100"), kOutOfRange + u"100"},
        {u"FeedLines", Str(u"-5"), kInvalidNumber + u"-5"},
        {u"FeedLines", Str(u"seven"), kInvalidNumber + u"seven"},
        {u"FeedLines", Str(u""), kInvalidNumber},
        {u"FeedLines", I16(-5), kInvalidNumber + u"-5"},
        {u"FeedLines", I32(-5), kInvalidNumber + u"-5"},
        {u"FeedLines", I32(100), kOutOfRange + u"100"},
        {u"FeedLines", I64(-1), kInvalidNumber + u"-1"},
        {u"FeedLines", Dbl(7.25), kIntegerExpected},
        {u"FeedLines", Bool(false), kInvalidNumber + u"false"},
        // Values the host gave are quoted by their first 64 characters, then an ellipsis.
        {u"FeedLines", Str(std::u16string(64, u'9')), kInvalidNumber + std::u16string(64, u'9')},
        {u"FeedLines", Str(std::u16string(65, u'9')),
         kInvalidNumber + std::u16string(64, u'9') + u"…"},
        {u"FeedLines", Str(std::u16string(100000, u'9')),
         kInvalidNumber + std::u16string(64, u'9') + u"…"},
        {u"FeedLines", Str(std::u16string(63, u'9') + u"\U0001F600" + u"9"),
         kInvalidNumber + std::u16string(63, u'9') + u"\U0001F600" + u"…"},

        // LineLength.
        {u"LineLength", Str(u"201"), kOutOfRange + u"201"},
        {u"LineLength", Str(u"0201"), kOutOfRange + u"0201"},
        {u"LineLength", Str(u"wide"), kInvalidNumber + u"wide"},
        {u"LineLength", Str(u" "), kInvalidNumber + u" "},
        {u"LineLength", Str(u"0000000"), kInvalidNumber + u"0000000"},
        {u"LineLength", I16(-1), kInvalidNumber + u"-1"},
        {u"LineLength", I32(201), kOutOfRange + u"201"},
        {u"LineLength", I64(4294967296), kInvalidNumber + u"4294967296"},
        {u"LineLength", Dbl(201.0), kOutOfRange + u"201"},
        {u"LineLength", Dbl(32.5), kIntegerExpected},
        {u"LineLength", Date(), kStringExpected},

        // CutPaper: exact, case-sensitive texts only.
        {u"CutPaper", Str(u"True"), kCutPaperBoolean},
        {u"CutPaper", Str(u"TRUE"), kCutPaperBoolean},
        {u"CutPaper", Str(u"False"), kCutPaperBoolean},
        {u"CutPaper", Str(u"yes"), kCutPaperBoolean},
        {u"CutPaper", Str(u" true"), kCutPaperBoolean},
        {u"CutPaper", Str(u"true "), kCutPaperBoolean},
        {u"CutPaper", Str(u"01"), kCutPaperBoolean},
        {u"CutPaper", Str(u""), kCutPaperBoolean},
        {u"CutPaper", Empty(), kCutPaperBoolean},
        {u"CutPaper", I32(2), kCutPaperBoolean},
        {u"CutPaper", I32(-1), kCutPaperBoolean},
        {u"CutPaper", I64(10), kCutPaperBoolean},
        {u"CutPaper", Dbl(2.0), kCutPaperBoolean},
        {u"CutPaper", Dbl(0.5), kIntegerExpected},
        {u"CutPaper", Date(), kStringExpected},
    };
}

}  // namespace quorin::testing
