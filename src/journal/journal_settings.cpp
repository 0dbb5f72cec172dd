#include "journal/journal_settings.h"

#include <charconv>

namespace quorin::journal {

namespace {

constexpr std::string_view kFolderKey = "folder";
constexpr std::string_view kFileBytesKey = "file-bytes";
constexpr std::string_view kFilesKey = "files";
constexpr std::string_view kDocumentsKey = "documents";
constexpr std::string_view kDocumentDigest = "digest";
constexpr std::string_view kWholeDocument = "whole";
// A configuration file is a few lines; anything far larger is not one.
constexpr size_t kMaxSettingsBytes = 64 * 1024;

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

template <typename Number>
std::optional<Number> ReadNumber(std::string_view text, Number low, Number high) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (value < low || value > high) return std::nullopt;
    return value;
}

}  // namespace

JournalSettings ParseJournalSettings(std::string_view text) {
    JournalSettings settings;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = Trim(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        const size_t equals = line.find('=');
        if (line.empty() || line.front() == '#' || equals == std::string_view::npos) continue;
        const std::string_view key = Trim(line.substr(0, equals));
        const std::string_view value = Trim(line.substr(equals + 1));
        if (key == kFolderKey) {
            settings.folder = std::string(value);
        } else if (key == kFileBytesKey) {
            if (auto bytes = ReadNumber<uint64_t>(value, JournalSettings::kMinFileBytes,
                                                  JournalSettings::kMaxFileBytes)) {
                settings.fileBytes = *bytes;
            }
        } else if (key == kFilesKey) {
            if (auto files = ReadNumber<uint32_t>(value, 1, JournalSettings::kMaxFiles)) {
                settings.files = *files;
            }
        } else if (key == kDocumentsKey) {
            settings.wholeDocuments = value == kWholeDocument;
        }
    }
    return settings;
}

std::string FormatJournalSettings(const JournalSettings& settings) {
    std::string text = "# Quorin ZORM driver journal; quorin-host journal off removes this file.\n";
    if (!settings.folder.empty()) {
        text += std::string(kFolderKey) + " = " + settings.folder + "\n";
    }
    text += std::string(kFileBytesKey) + " = " + std::to_string(settings.fileBytes) + "\n";
    text += std::string(kFilesKey) + " = " + std::to_string(settings.files) + "\n";
    text += std::string(kDocumentsKey) + " = " +
            std::string(settings.wholeDocuments ? kWholeDocument : kDocumentDigest) + "\n";
    return text;
}

std::string SettingsPath(platform::JournalFiles& files) {
    const platform::UserFolders folders = files.Folders();
    if (folders.configuration.empty()) return {};
    return platform::JoinPath(folders.configuration, kSettingsFileName);
}

std::optional<JournalSettings> ReadJournalSettings(platform::JournalFiles& files) {
    const std::string path = SettingsPath(files);
    if (path.empty()) return std::nullopt;
    const std::optional<std::string> text = files.Read(path, kMaxSettingsBytes);
    if (!text) return std::nullopt;
    JournalSettings settings = ParseJournalSettings(*text);
    if (settings.folder.empty()) settings.folder = files.Folders().journal;
    if (settings.folder.empty()) return std::nullopt;
    return settings;
}

}  // namespace quorin::journal
