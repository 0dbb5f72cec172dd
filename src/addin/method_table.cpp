/*
 * Keeps the constant table of driver methods under their English and Russian names and finds a row
 * by name or by index. A name search yields the index, and the index leads to the row with the
 * parameter count, the function to run and the letters that tell the journal which arguments it
 * may read. The table is checked at compile time and never changes, so reading it needs no lock.
 */
#include "addin/method_table.h"

#include "addin/driver_methods.h"
#include "platform/text_compare.h"

namespace quorin {

namespace {

// A method's index is its row; the parameter count is exact.
constexpr MethodRow kMethods[kMethodCount] = {
    {u"GetVersion", u"ПолучитьНомерВерсии", 0, nullptr, ""},
    {u"GetDescription", u"ПолучитьОписание", 7, GetDescriptionMethod, "ooooooo"},
    {u"GetLastError", u"ПолучитьОшибку", 1, nullptr, "o"},
    {u"GetParameters", u"ПолучитьПараметры", 1, GetParametersMethod, "o"},
    {u"SetParameter", u"УстановитьПараметр", 2, SetParameterMethod, "ii"},
    {u"Open", u"Подключить", 1, OpenMethod, "o"},
    {u"Close", u"Отключить", 1, CloseMethod, "i"},
    {u"DeviceTest", u"ТестУстройства", 2, DeviceTestMethod, "oo"},
    {u"GetAdditionalActions", u"ПолучитьДополнительныеДействия", 1, GetAdditionalActionsMethod,
     "o"},
    {u"DoAdditionalAction", u"ВыполнитьДополнительноеДействие", 1, DoAdditionalActionMethod, "i"},
    {u"PrintTextDocument", u"НапечататьТекстовыйДокумент", 2, PrintTextDocumentMethod, "id"},
    {u"OpenCashDrawer", u"ОткрытьДенежныйЯщик", 1, OpenCashDrawerMethod, "i"},
    {u"GetLineLength", u"ПолучитьШиринуСтроки", 2, GetLineLengthMethod, "io"},
};

// The dispatcher and the tests name these rows by index.
static_assert(kMethods[kGetVersionMethod].englishName == u"GetVersion");
// A row put in just above Open would move Open to index 6 while kOpenMethod stayed 5, and the
// build would stop here.
static_assert(kMethods[kGetLastErrorMethod].englishName == u"GetLastError");
static_assert(kMethods[kOpenMethod].englishName == u"Open");
static_assert(kMethods[kDeviceTestMethod].englishName == u"DeviceTest");

// The journal uses a letter's position as the index into the host's arguments, so a letter too
// many would make it read past them.
constexpr bool RolesMatchCounts() {
    for (const MethodRow& row : kMethods) {
        if (row.argumentRoles.size() != static_cast<size_t>(row.parameterCount)) return false;
    }
    return true;
}
static_assert(RolesMatchCounts(), "every argument has its role");

}  // namespace

const MethodRow* FindMethodRow(long index) {
    // Tested as unsigned, so every negative index is out of range.
    if (static_cast<unsigned long>(index) >= static_cast<unsigned long>(kMethodCount)) {
        // Both -1, which converts to the largest unsigned long, and 13, the count itself, end
        // here.
        return nullptr;
    }
    // Points into the one static array; the journal subtracts row 0 from it to get the index back.
    return &kMethods[index];
}

long FindMethodIndex(std::u16string_view name) {
    for (long index = 0; index < kMethodCount; ++index) {
        const MethodRow& row = kMethods[index];
        if (platform::EqualsIgnoreCaseOrdinal(name, row.englishName) ||
            platform::EqualsIgnoreCaseOrdinal(name, row.russianName)) {
            // The index does not tell which language matched; the journal compares the name again
            // to learn that.
            return index;
        }
    }
    return -1;
}

}  // namespace quorin
