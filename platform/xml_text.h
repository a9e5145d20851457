// Text for an XML 1.0 document in UTF-8, made from bytes that come from the
// user's files and may be in any encoding.
//
// Promises, for every byte of the text in order:
//  - A valid UTF-8 sequence of a character that XML 1.0 allows is copied.
//  - Any other byte from 0x80 to 0xFF is read as Windows-1252, the code page
//    that files made on Windows most often come in, and written as that
//    character in UTF-8. The five bytes Windows-1252 leaves undefined (0x81,
//    0x8D, 0x8F, 0x90, 0x9D) become "?".
//  - A control byte that XML forbids (below 0x20, except tab, LF and CR)
//    becomes "?", as the console shows it. Ctrl-Z (0x1A) is the exception: it
//    is copied, because the copy step that makes the document's file removes
//    it; the caller that writes the file itself must drop it.
//  - Every other byte below 0x80 is copied, except the markup that each
//    function below names.
// So, with Ctrl-Z removed, the result is well-formed text for any input, and
// text that is already UTF-8 of allowed characters reads back unchanged.
// Nothing here fails or reports.
#pragma once

#include <string>
#include <string_view>

namespace zelvora {

// Text placed between tags: "&", "<" and ">" written as entities.
void append_xml_element_text(std::string& out, std::string_view text);

// Text placed inside a CDATA section: each "]]>" ends the section after "]]"
// and opens a new one for the ">", so a reader gets the text back whole.
void append_xml_cdata_text(std::string& out, std::string_view text);

}  // namespace zelvora
