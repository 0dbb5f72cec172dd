/*
 * Translates a method name into an index and an index into the row that holds its parameter count
 * and handler. A name goes through FindMethodIndex first, and the number it returns is what
 * FindMethodRow takes. The table is constant, so neither lookup changes any state.
 */
#include "addin/method_table.h"

#include "addin/driver_methods.h"
#include "platform/text_compare.h"

namespace quorin {

namespace {

// A method's index is its row; the parameter count is exact.
constexpr MethodRow kMethods[kMethodCount] = {
    {u"GetVersion", u"ПолучитьНомерВерсии", 0, nullptr},
    {u"GetDescription", u"ПолучитьОписание", 7, GetDescriptionMethod},
    {u"GetLastError", u"ПолучитьОшибку", 1, nullptr},
    {u"GetParameters", u"ПолучитьПараметры", 1, GetParametersMethod},
    {u"SetParameter", u"УстановитьПараметр", 2, SetParameterMethod},
    {u"Open", u"Подключить", 1, OpenMethod},
    {u"Close", u"Отключить", 1, CloseMethod},
    {u"DeviceTest", u"ТестУстройства", 2, DeviceTestMethod},
    {u"GetAdditionalActions", u"ПолучитьДополнительныеДействия", 1, GetAdditionalActionsMethod},
    {u"DoAdditionalAction", u"ВыполнитьДополнительноеДействие", 1, DoAdditionalActionMethod},
    {u"PrintTextDocument", u"НапечататьТекстовыйДокумент", 2, PrintTextDocumentMethod},
    {u"OpenCashDrawer", u"ОткрытьДенежныйЯщик", 1, OpenCashDrawerMethod},
    {u"GetLineLength", u"ПолучитьШиринуСтроки", 2, GetLineLengthMethod},
};

// The dispatcher and the tests name these rows by index.
static_assert(kMethods[kGetVersionMethod].englishName == u"GetVersion");
// A row inserted or moved without updating its constant stops the build here: a new row above Open
// would push Open from 5 to 6. Only these four positions are checked.
static_assert(kMethods[kGetLastErrorMethod].englishName == u"GetLastError");
static_assert(kMethods[kOpenMethod].englishName == u"Open");
static_assert(kMethods[kDeviceTestMethod].englishName == u"DeviceTest");

}  // namespace

// The row lies in static storage, so the pointer stays valid and is not freed. An index of -1, the
// miss result of FindMethodIndex, converts to the largest unsigned long, fails the test against 13
// and gives null.
const MethodRow* FindMethodRow(long index) {
    // Tested as unsigned, so every negative index is out of range.
    if (static_cast<unsigned long>(index) >= static_cast<unsigned long>(kMethodCount)) {
        return nullptr;
    }
    return &kMethods[index];
}

// Scans the rows in order and tries both names of each before moving on, so "CLOSE" and
// "Отключить" both give 6.
long FindMethodIndex(std::u16string_view name) {
    for (long index = 0; index < kMethodCount; ++index) {
        const MethodRow& row = kMethods[index];
        if (platform::EqualsIgnoreCaseOrdinal(name, row.englishName) ||
            platform::EqualsIgnoreCaseOrdinal(name, row.russianName)) {
            return index;
        }
    }
    return -1;
}

}  // namespace quorin
