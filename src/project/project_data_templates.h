// Writing the data templates back to the project: the subsection template edited as text, the
// whole templates file, and one empty ignore file per section.
#pragma once

#include <string_view>

#include "core/session.h"
#include "store/value.h"

namespace lorvane {

// save-new-sections-struct-and-content: when a section and a subsection are selected and
// `template_text` is neither empty nor a single blank, the text (normalised by
// set_all_values_to_none_for_data) becomes that subsection's template; a text that does not
// read leaves the template unchanged. Then writes "data-templates.lvb", reloads the templates
// and creates the missing ignore files. True when the file was written. The parser's state is
// the caller's to update: it clears the section selection, and after a write resets the file
// checksum so that the next parse of the same file runs again.
[[nodiscard]] bool save_new_sections_struct_and_content(Session& session,
                                                        std::string_view template_text);

// Removes a section from the templates, deletes its ignore file, removes it from every rule
// file and saves the templates. True when a rule file or the templates were written.
[[nodiscard]] bool delete_section(Session& session, const Value& section);
// Removes a subsection from its section and saves the templates. True when they were written.
[[nodiscard]] bool delete_subsection(Session& session, const Value& section,
                                     const Value& subsection);

}  // namespace lorvane
