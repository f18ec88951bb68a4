// templates.h: the template declarations every file the writer makes starts with.
#pragma once

namespace xwriter {

// The declarations of every template this writer uses, in dependency order,
// as text. The binary sink tokenises this same text, so both encodings
// declare alike.
extern const char* const TemplateDeclarations;

}  // namespace xwriter
