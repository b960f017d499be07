#pragma once

#include <QString>

namespace metafile {

// The symbol fonts pictures name whose codes are not Unicode.
enum class SymbolFont { None, Symbol, Wingdings, Wingdings2, Wingdings3 };

// Which symbol font a face name is, whatever the character set says.
SymbolFont symbolFontFor(const QString &face);

// One character of a symbol font (a code 0x20..0xFF, or the same in the
// private-use range 0xF020..0xF0FF) as the Unicode text it shows; codes
// without an equivalent stay as they are.
QString symbolToUnicode(SymbolFont font, char16_t code);

// A common look-alike for a symbol whose Unicode equivalent few installed
// fonts have; 0 when there is none.
char16_t symbolLookAlike(SymbolFont font, char16_t code);

} // namespace metafile
