// The XML engine's working state that lives between its calls for one Session: the node metrics
// of the selected template, the index over `data`, the chain-rule lookup, the ignore-file
// cache and the problems found while growing nodes. Every parse resets what belongs to a file.
#pragma once

#include <memory>
#include <set>
#include <string>

#include "core/session.h"
#include "parser/casting.h"
#include "parser/chain_rules.h"
#include "parser/chain_text.h"
#include "parser/complex_extract.h"
#include "parser/data_index.h"
#include "parser/ignore_list.h"
#include "parser/node_metrics.h"
#include "parser/scanned_text.h"
#include "store/text_arena.h"

namespace lorvane {

struct ParserRuntime {
  // data-pointer-map-metrics
  NodeMetrics metrics;
  // The index of `data` for the real parse.
  DataIndex data_index;
  // The texts of the values placed in `data`, made anew with every document.
  std::shared_ptr<TextArena> text_arena;
  // Place values with the documented walk over `data` instead of the index (a reference for
  // tests; the results are the same).
  bool use_reference_walk = false;
  // The matching rules as a lookup table, rebuilt for every scan (unless rules_fixed_for_run).
  ChainRules chain_rules;
  // The project's rule maps stay as they are for the whole run (a folder run's worker, which
  // nothing edits): the lookup table built from a map serves every scan while the map is the
  // same one, and so do the rule lookups the chains remember.
  bool rules_fixed_for_run = false;
  // The chains the scans met, kept from one file to the next (documents of a project share
  // their shapes); dropped when they hold more than 100,000 chains or 16 MB of names besides
  // the chain being scanned.
  ChainText chain_text;
  IgnoreFileCache ignore_cache;
  // The unknown list's entries as a set (record of unmatched, unignored chains).
  UnknownChains unknown_chains;
  // The current section's casting lists by key, rebuilt for every scan.
  CastingIndex casting_index;
  // The current section's complex extractions by key, rebuilt for every scan.
  ExtractIndex extract_index;
  // Growth problems of the current file: the node names already reported, and the first
  // message (returned by parse-file).
  std::set<std::string> growth_problem_nodes;
  std::string first_growth_problem;
  // The file being converted, read (and made UTF-8) once by parse-file: template detection and
  // the parse take this text while it is held, for the path it was read from.
  std::shared_ptr<const std::string> held_content;
  std::string held_path;
  // During a scan: the text scanned is well-formed UTF-8 without NUL. Its values are cut from it
  // at ASCII characters (and cleaned by ASCII edits alone), so each of them is such text too.
  bool scanned_text_is_outgoing = false;
  // When the parse without a window gives the pages of the file's text back as it scans them
  // (tests release every page).
  ScannedTextRelease scanned_text_release;
  // Nesting of fill passes started by complex extraction (results that feed further
  // acceptors); bounded so that rules that feed each other cannot recurse without end.
  int extraction_depth = 0;
};

// The Session's runtime, made on first use (inline: the fill asks for it per value).
ParserRuntime& make_parser_runtime(Session& session);
inline ParserRuntime& parser_runtime(Session& session) {
  if (!session.parser_runtime) [[unlikely]]
    return make_parser_runtime(session);
  return *session.parser_runtime;
}

}  // namespace lorvane
