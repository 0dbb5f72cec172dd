/*
 * Holds the settings tables in two Markdown documents to the table in the code. SettingsTableOf
 * turns a file under the source directory into rows of cell text, and ExpectGuideMatchesTheTable
 * compares them with SettingTable() position by position, so row order counts as well as content.
 * A missing file or header yields no rows.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "settings/setting_table.h"
#include "support/host_fixture.h"

namespace quorin {
namespace {

using testing::Utf8;

struct GuideRow {
    std::string name;
    std::string type;
    std::string defaultValue;
    std::string acceptedValues;
};

// Only spaces are trimmed, and a cell of nothing but spaces becomes empty.
std::string Trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

// Removes one pair of backticks. A lone backtick is both front and back, so without the size check
// size() - 2 would wrap around.
std::string Unquoted(const std::string& cell) {
    if (cell.size() >= 2 && cell.front() == '`' && cell.back() == '`') {
        return cell.substr(1, cell.size() - 2);
    }
    return cell;
}

// The rows of the first table under the header `| Name | Type | Default | Accepted values |`.
std::vector<GuideRow> SettingsTableOf(const std::string& file) {
    std::ifstream stream(std::string(QUORIN_SOURCE_DIR) + "/" + file, std::ios::binary);
    EXPECT_TRUE(stream) << file;
    std::vector<GuideRow> rows;
    std::string line;
    bool inTable = false;
    while (std::getline(stream, line)) {
        if (line.starts_with("| Name | Type | Default | Accepted values |")) {
            inTable = true;
            continue;
        }
        // Lines before the header are skipped. The separator is recognised only when its dashes
        // touch the first bar; with a space between them it would be read as a row.
        if (!inTable || line.starts_with("|---")) continue;
        if (!line.starts_with("|")) break;
        std::vector<std::string> cells;
        // Starting at 1 steps over the leading bar, and each later bar closes a cell, so "| a | b
        // | c | d |" gives four. Text after the last bar is dropped, including a carriage return
        // that binary mode leaves there; a bar inside a cell would make a fifth.
        size_t start = 1;
        for (size_t bar = line.find('|', start); bar != std::string::npos;
             bar = line.find('|', start)) {
            cells.push_back(Trimmed(std::string_view(line).substr(start, bar - start)));
            start = bar + 1;
        }
        EXPECT_EQ(cells.size(), 4u) << line;
        if (cells.size() != 4) continue;
        rows.push_back({Unquoted(cells[0]), cells[1], Unquoted(cells[2]), cells[3]});
    }
    return rows;
}

std::string GuideTypeName(SettingType type) {
    std::string name = Utf8(SettingTypeName(type));
    for (char& letter : name) letter = static_cast<char>(std::tolower(letter));
    return name;
}

void ExpectGuideMatchesTheTable(const std::string& file) {
    const std::vector<GuideRow> guide = SettingsTableOf(file);
    const auto table = SettingTable();
    // Fatal, because the loop uses the table's positions to index the guide.
    ASSERT_EQ(guide.size(), table.size()) << file;
    for (size_t i = 0; i < table.size(); ++i) {
        const SettingRow& setting = table[i];
        const GuideRow& row = guide[i];
        EXPECT_EQ(row.name, Utf8(setting.name)) << file;
        EXPECT_EQ(row.type, GuideTypeName(setting.type)) << file << " " << row.name;
        EXPECT_EQ(row.defaultValue, Utf8(setting.defaultText)) << file << " " << row.name;
        if (setting.type != SettingType::Boolean) {
            // Bounds of 0 and 9 require the phrase "0 to 9" somewhere in the cell; the words
            // around it are free. Accepted values of Boolean rows are not compared.
            const std::string range =
                std::to_string(setting.minimum) + " to " + std::to_string(setting.maximum);
            EXPECT_NE(row.acceptedValues.find(range), std::string::npos)
                << file << " " << row.name << " should say " << range;
        }
    }
}

TEST(SettingsGuide, ReadmeTableIsTheSettingTable) { ExpectGuideMatchesTheTable("README.md"); }

TEST(SettingsGuide, SettingsPageTableIsTheSettingTable) {
    ExpectGuideMatchesTheTable("docs/settings.md");
}

}  // namespace
}  // namespace quorin
