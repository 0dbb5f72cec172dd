#include "platform/xml_declaration.h"

namespace quorin::platform {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the declaration's pieces in order; every step fails cleanly at the end of the text.
class Cursor {
public:
    explicit Cursor(std::string_view text) : text_(text) {}

    size_t position() const { return position_; }

    bool Take(std::string_view word) {
        if (text_.substr(position_, word.size()) != word) return false;
        position_ += word.size();
        return true;
    }

    // White space, at least one character of it.
    bool TakeSpace() {
        const size_t start = position_;
        while (position_ < text_.size() && IsSpace(text_[position_])) ++position_;
        return position_ > start;
    }

    // Eq ::= S? '=' S?
    bool TakeEquals() {
        TakeSpace();
        if (!Take("=")) return false;
        TakeSpace();
        return true;
    }

    // A quoted value whose characters all pass `allowed`, the first also `first`.
    template <typename First, typename Allowed>
    bool TakeQuoted(First first, Allowed allowed) {
        if (position_ >= text_.size()) return false;
        const char quote = text_[position_];
        if (quote != '"' && quote != '\'') return false;
        size_t end = position_ + 1;
        if (end >= text_.size() || !first(text_[end])) return false;
        while (end < text_.size() && text_[end] != quote) {
            if (!allowed(text_[end])) return false;
            ++end;
        }
        if (end >= text_.size()) return false;
        position_ = end + 1;
        return true;
    }

private:
    std::string_view text_;
    size_t position_ = 0;
};

}  // namespace

std::optional<TextSpan> FindEncodingDeclaration(std::string_view text) {
    // XMLDecl ::= '<?xml' VersionInfo EncodingDecl? SDDecl? S? '?>', at the very start.
    Cursor cursor(text);
    if (!cursor.Take("<?xml") || !cursor.TakeSpace() || !cursor.Take("version") ||
        !cursor.TakeEquals()) {
        return std::nullopt;
    }
    const auto versionCharacter = [](char c) { return IsDigit(c) || c == '.'; };
    if (!cursor.TakeQuoted(IsDigit, versionCharacter) || !cursor.TakeSpace()) return std::nullopt;

    // EncodingDecl ::= S 'encoding' Eq ('"' EncName '"' | "'" EncName "'")
    const size_t start = cursor.position();
    if (!cursor.Take("encoding") || !cursor.TakeEquals()) return std::nullopt;
    const auto nameCharacter = [](char c) {
        return IsLetter(c) || IsDigit(c) || c == '.' || c == '_' || c == '-';
    };
    if (!cursor.TakeQuoted(IsLetter, nameCharacter)) return std::nullopt;
    // The rest of the declaration stays as written: blanking the encoding cannot make a malformed
    // declaration well-formed, so what the parser would refuse it still refuses.
    return TextSpan{start, cursor.position() - start};
}

}  // namespace quorin::platform
