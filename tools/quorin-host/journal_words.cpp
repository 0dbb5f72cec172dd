/*
 * Holds the texts of the journal commands as two constant tables, one English and one Russian, and
 * picks between them by the language table the rest of the program already uses. Both are built
 * from string literals and never change, so a reference to a table and the views inside it stay
 * valid for the whole run. A text with {} marks is a pattern for the caller's values. Each pattern
 * has the same number of marks in both tables, with the same meaning in the same order, so one
 * argument list serves either language.
 */
#include "journal_words.h"

namespace quorin::hostcli {

// Designated initializers must follow the order in which JournalWords declares its fields, and a
// field left out becomes an empty view, so a new text has to be added to both tables. The raw
// string begins right after its opening parenthesis, which keeps a blank line from the top of the
// usage, and it ends with a line break, which the other texts do not have. A closing parenthesis
// directly followed by a double quote would end it early. The defaults 4194304 and 8 are plain
// text, so a changed default has to be edited here and in the Russian usage.
const JournalWords kEnglishJournalWords = {
    .usage = R"(Usage: quorin-host journal COMMAND [OPTIONS]

The driver's own journal of this computer and user: off until switched on; the
host need not be restarted (the driver reads the setting at each Open).

  journal on [--dir DIR] [--file-bytes N] [--files N] [--documents digest|whole]
                     switch it on; DIR is where the journal goes
                     (default: the user's journal folder), files rotate at N bytes
                     (default 4194304), N files are kept (default 8); documents
                     are recorded by length and SHA-256 unless "whole" is given
  journal off        switch it off (the journal files stay)
  journal status     whether it is on, where, and its files
  journal show [--since TIME] [--component ID] [FILE...]
                     the journal decoded like --trace, method calls as headings;
                     TIME in UTC as 2027-01-03T14:00 (or any leading part), ID as
                     c3 or p4242:c3; without FILE the files of the journal folder
  journal pack [--output FILE.zip]
                     the journal and its configuration in one file to send
)",
    .unknownSubcommand = "unknown journal command: {}",
    .unknownOption = "journal {}: unknown option {}",
    .needsValue = "option {} needs a value",
    .badNumber = "{}: not a number in the allowed range: {}",
    .badDocuments = "--documents takes digest or whole, not {}",
    .noUserFolder = "the environment names no user folder (HOME, XDG_CONFIG_HOME, LOCALAPPDATA)",
    .cannotWrite = "cannot write {} (system code {})",
    .cannotRead = "cannot read {}",
    .switchedOn = "journal on: {} (configuration {})",
    .switchedOff = "journal off ({} removed); its files stay in {}",
    .wasOff = "the journal was off",
    .statusOn = "journal: on",
    .statusOff = "journal: off",
    .statusSettings = "configuration: {}; files rotate at {} bytes, {} kept, documents: {}",
    .statusFolder = "folder: {}",
    .statusFile = "  {}  {} bytes",
    .statusNoFiles = "  no journal files",
    .packed = "packed {} file(s) into {}",
    .nothingToShow = "no journal records to show",
    .unreadableLines = "{}: {} line(s) that are no journal records skipped",
    .lineOpened = "line opened: {}",
    .lineNotOpened = "line not opened: {}",
    .lineClosed = "line closed",
    .lineBroken = "the line is dead: the driver makes it again",
    .silence = "nothing from the printer for {} ms",
    .readFailed = "reading failed: {}",
    .journalStopped = "the journal stopped here: it could not be written (system code {})",
    .telnetSent = "to the serial server (RFC 2217)",
    .telnetReceived = "from the serial server (RFC 2217)",
    .callEnded = "=> {}",
    .outsideCall = "(outside a method call)",
};

// A Cyrillic letter takes two bytes in UTF-8, so size() of these views is no count of columns; the
// usage is aligned by letters. Command names, option names and the values digest and whole stay in
// Latin letters because they are what the user types. In packed and unreadableLines the count
// follows a colon, so the noun needs no form that agrees with it: "упаковано файлов: 1" and
// "упаковано файлов: 5" both read correctly.
const JournalWords kRussianJournalWords = {
    .usage = R"(Использование: quorin-host journal КОМАНДА [ПАРАМЕТРЫ]

Журнал самого драйвера для этого компьютера и пользователя: выключен, пока его
не включат; перезапускать платформу не нужно (драйвер читает настройку при
каждом Подключить).

  journal on [--dir ПАПКА] [--file-bytes N] [--files N] [--documents digest|whole]
                     включить; ПАПКА - куда писать журнал (по умолчанию папка
                     журнала пользователя), новый файл через N байт (по
                     умолчанию 4194304), хранить N файлов (по умолчанию 8);
                     документы записываются длиной и SHA-256, целиком - с whole
  journal off        выключить (файлы журнала остаются)
  journal status     включён ли, где, и его файлы
  journal show [--since ВРЕМЯ] [--component ID] [ФАЙЛ...]
                     журнал в разобранном виде, как --trace, с вызовами методов
                     в заголовках; ВРЕМЯ по UTC, например 2027-01-03T14:00 (или
                     его начало), ID как c3 или p4242:c3; без ФАЙЛА - файлы
                     папки журнала
  journal pack [--output ФАЙЛ.zip]
                     журнал и его настройка в одном файле для отправки
)",
    .unknownSubcommand = "неизвестная команда журнала: {}",
    .unknownOption = "journal {}: неизвестный параметр {}",
    .needsValue = "параметру {} нужно значение",
    .badNumber = "{}: не число из допустимого диапазона: {}",
    .badDocuments = "--documents принимает digest или whole, а не {}",
    .noUserFolder =
        "окружение не называет папку пользователя (HOME, XDG_CONFIG_HOME, LOCALAPPDATA)",
    .cannotWrite = "не удалось записать {} (код системы {})",
    .cannotRead = "не удалось прочитать {}",
    .switchedOn = "журнал включён: {} (настройка {})",
    .switchedOff = "журнал выключен ({} удалён); его файлы остаются в {}",
    .wasOff = "журнал был выключен",
    .statusOn = "журнал: включён",
    .statusOff = "журнал: выключен",
    .statusSettings = "настройка: {}; новый файл через {} байт, хранится {}, документы: {}",
    .statusFolder = "папка: {}",
    .statusFile = "  {}  {} байт",
    .statusNoFiles = "  файлов журнала нет",
    .packed = "упаковано файлов: {}, в {}",
    .nothingToShow = "в журнале нечего показать",
    .unreadableLines = "{}: пропущено строк, которые не записи журнала: {}",
    .lineOpened = "линия открыта: {}",
    .lineNotOpened = "линия не открыта: {}",
    .lineClosed = "линия закрыта",
    .lineBroken = "линия потеряна: драйвер открывает её заново",
    .silence = "принтер молчал {} мс",
    .readFailed = "чтение не удалось: {}",
    .journalStopped = "здесь журнал остановлен: его не удалось записать (код системы {})",
    .telnetSent = "серверу портов (RFC 2217)",
    .telnetReceived = "от сервера портов (RFC 2217)",
    .callEnded = "=> {}",
    .outsideCall = "(вне вызова метода)",
};

// Compares addresses, not contents: the Russian table is chosen for the kRussianWords object
// itself, while a copy of it, like any other Words, gets the English one. A further language needs
// its own test here, or its users read English journal texts.
const JournalWords& JournalWordsFor(const Words& words) {
    return &words == &kRussianWords ? kRussianJournalWords : kEnglishJournalWords;
}

}  // namespace quorin::hostcli
