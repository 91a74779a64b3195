// The attribute and information tables and the routine that reads one value of them.
#include "odbc/metadata.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <span>
#include <string_view>
#include <vector>

#include "odbc/odbc_api.h"
#include "odbc/routines.h"
#include "odbc/wide_text.h"

namespace lorvane::odbc {

namespace {

// Tells `present` how to turn a raw driver value into a script value. OneOf compares the whole
// number with each choice, while Bits tests each choice for a shared bit. A wrong pick fails
// quietly: a mask of 6 (2 and 4) under OneOf equals neither choice and comes out as none.
enum class Presentation { Raw, YesNo, Logic, OneOf, Bits };

// A value and what it presents as: a word spelling, or "#none", "#false", "#true" or "#" and a
// float's text.
struct Choice {
  // Compared as a whole under OneOf and as a mask under Bits. It is 64 bits wide so that the
  // widest statement attributes can be compared without narrowing.
  std::int64_t value;
  // Decoded by `choice_value`. Text after "#" that is not one of the three fixed names must be
  // readable by std::stod, which throws otherwise.
  const char* result;
};

// One line of a table: which value to ask the driver for, the name it gets and how it is shown.
// Rows own nothing; the names are literals and the choices are views of the constexpr arrays,
// which therefore have to be declared before the table that uses them.
struct Row {
  // Has a meaning only together with its table. For example, 10001 is "output-nts" for an
  // environment and "auto-ipd" for a connection, so the table has to be chosen before an id is
  // looked up.
  int id;
  // Becomes the key of the value in the map that `about_entity` builds, and also decides its place
  // there, since the pairs are sorted by name.
  const char* name;
  Presentation presentation;
  // Read only for OneOf and Bits; the other presentations leave it empty.
  std::span<const Choice> choices;
};

constexpr Choice cp_match[] = {{0, "strict"}, {1, "relaxed"}};
// These come out as floats, not words. open_environment asks for SQL_OV_ODBC3, whose value is 3,
// so reading the attribute back matches the first choice and gives 3.0.
constexpr Choice odbc_version[] = {{3, "#3.0"}, {380, "#3.8"}, {400, "#4.0"}};
// All rows here are read as 32-bit integers, since `shape_of` has no special case for
// environments. The order of rows in this and the other tables does not reach the caller, because
// `about_entity` sorts by name.
constexpr Row environment_attrs[] = {
    {202, "cp-match", Presentation::OneOf, cp_match},
    {200, "odbc-version", Presentation::OneOf, odbc_version},
    {10001, "output-nts", Presentation::Logic, {}},
};

constexpr Choice access_mode[] = {{0, "read-write"}, {1, "read-only"}};
constexpr Choice odbc_cursors[] = {{0, "if-needed"}, {1, "odbc"}, {2, "driver"}};
// The levels are single bits and the row uses Bits, so even one level arrives as a block: 2 gives
// a block holding just read-committed.
constexpr Choice txn_isolation[] = {
    {1, "read-uncommitted"}, {2, "read-committed"}, {4, "repeatable-read"}, {8, "serializable"}};
// Attributes read with SQLGetConnectAttrW. A row does not say how wide its value is; `shape_of`
// decides that from the id. A new row holding a text or a pointer therefore also needs its id in
// `text_connection_attrs` or `pointer_connection_attrs`, or its first 4 bytes are taken as an
// integer.
constexpr Row connection_attrs[] = {
    {101, "access-mode", Presentation::OneOf, access_mode},
    {4, "async-enable", Presentation::Logic, {}},
    {10001, "auto-ipd", Presentation::Logic, {}},
    {102, "autocommit", Presentation::Logic, {}},
    {1209, "connection-dead", Presentation::Logic, {}},
    {113, "connection-timeout", Presentation::Raw, {}},
    {109, "current-catalog", Presentation::Raw, {}},
    {103, "login-timeout", Presentation::Raw, {}},
    {10014, "metadata-id", Presentation::Logic, {}},
    {110, "odbc-cursors", Presentation::OneOf, odbc_cursors},
    {112, "packet-size", Presentation::Raw, {}},
    {111, "quiet-mode", Presentation::Raw, {}},
    {104, "trace", Presentation::Logic, {}},
    {105, "tracefile", Presentation::Raw, {}},
    {106, "translate-lib", Presentation::Raw, {}},
    {107, "translate-option", Presentation::Raw, {}},
    {108, "txn-isolation", Presentation::Bits, txn_isolation},
};

constexpr Choice concurrency[] = {{1, "read-only"}, {2, "lock"}, {3, "rowver"}, {4, "values"}};
// A three-state answer: 0 gives none, 1 gives false and 2 gives true. None is also what a failed
// read gives, so the caller cannot tell "unspecified" from "not available".
constexpr Choice cursor_sensitivity[] = {{0, "#none"}, {1, "#false"}, {2, "#true"}};
constexpr Choice cursor_type[] = {{0, "forward"}, {1, "keyset"}, {2, "dynamic"}, {3, "static"}};
// Only column-wise binding has a name. For row-wise binding ODBC stores the size of the row
// structure here, which matches no choice and is shown as none.
constexpr Choice bind_type[] = {{0, "column"}};
constexpr Choice simulate_cursor[] = {{0, "non-unique"}, {1, "try-unique"}, {2, "unique"}};
// Attributes read with SQLGetStmtAttrW. Values are taken as 8 bytes wide unless the id is in
// `pointer_statement_attrs`, so a new pointer attribute needs an entry there as well. The negative
// ids are ordinary ODBC attribute numbers, which is why ids are signed.
constexpr Row statement_attrs[] = {
    {10011, "app-param-desc", Presentation::Raw, {}},
    {10010, "app-row-desc", Presentation::Raw, {}},
    {4, "async-enable", Presentation::Logic, {}},
    {7, "concurrency", Presentation::OneOf, concurrency},
    {-1, "cursor-scrollable", Presentation::Logic, {}},
    {-2, "cursor-sensitivity", Presentation::OneOf, cursor_sensitivity},
    {6, "cursor-type", Presentation::OneOf, cursor_type},
    {15, "enable-auto-ipd", Presentation::Logic, {}},
    {16, "fetch-bookmark-ptr", Presentation::Raw, {}},
    {10013, "imp-param-desc", Presentation::Raw, {}},
    {10012, "imp-row-desc", Presentation::Raw, {}},
    {8, "keyset-size", Presentation::Raw, {}},
    {3, "max-length", Presentation::Raw, {}},
    {1, "max-rows", Presentation::Raw, {}},
    {10014, "metadata-id", Presentation::Logic, {}},
    {2, "noscan", Presentation::Logic, {}},
    {17, "param-bind-offset-ptr", Presentation::Raw, {}},
    {18, "param-bind-type", Presentation::OneOf, bind_type},
    {19, "param-operation-ptr", Presentation::Raw, {}},
    {20, "param-status-ptr", Presentation::Raw, {}},
    {21, "params-processed-ptr", Presentation::Raw, {}},
    {22, "paramset-size", Presentation::Raw, {}},
    {0, "query-timeout", Presentation::Raw, {}},
    {11, "retrieve-data", Presentation::Logic, {}},
    {27, "row-array-size", Presentation::Raw, {}},
    {23, "row-bind-offset-ptr", Presentation::Raw, {}},
    {5, "row-bind-type", Presentation::OneOf, bind_type},
    {14, "row-number", Presentation::Raw, {}},
    {24, "row-operation-ptr", Presentation::Raw, {}},
    {25, "row-status-ptr", Presentation::Raw, {}},
    {26, "rows-fetched-ptr", Presentation::Raw, {}},
    {10, "simulate-cursor", Presentation::OneOf, simulate_cursor},
    {12, "use-bookmarks", Presentation::Logic, {}},
};

// Shared by rows 53 to 71 of `connection_infos`. There the row names the type converted from and
// the set bits name the types it can be converted to: 257 is 256 + 1 and gives the words char and
// varchar.
constexpr Choice supported_conversions[] = {{1, "char"},
                                            {2, "numeric"},
                                            {4, "decimal"},
                                            {8, "integer"},
                                            {16, "smallint"},
                                            {32, "float"},
                                            {64, "real"},
                                            {128, "double"},
                                            {256, "varchar"},
                                            {512, "longvarchar"},
                                            {1024, "binary"},
                                            {2048, "varbinary"},
                                            {4096, "bit"},
                                            {8192, "tinyint"},
                                            {16384, "bigint"},
                                            {32768, "date"},
                                            {65536, "time"},
                                            {131072, "timestamp"},
                                            {262144, "longvarbinary"},
                                            {524288, "interval-year-month"},
                                            {1048576, "interval-day-time"},
                                            {2097152, "wchar"},
                                            {4194304, "wlongvarchar"},
                                            {8388608, "wvarchar"},
                                            {16777216, "guid"}};
// Bits are not contiguous here: nothing is listed between 8 and 64. A bit without a choice is
// dropped silently, so the words may say less than the raw number. For example, 71 is 64 + 4 + 2 +
// 1 and gives next, absolute, relative and lock-no-change.
constexpr Choice cursor_attributes[] = {{1, "next"},
                                        {2, "absolute"},
                                        {4, "relative"},
                                        {8, "bookmark"},
                                        {64, "lock-no-change"},
                                        {128, "lock-exclusive"},
                                        {256, "lock-unlock"},
                                        {512, "pos-position"},
                                        {1024, "pos-update"},
                                        {2048, "pos-delete"},
                                        {4096, "pos-refresh"},
                                        {8192, "positioned-update"},
                                        {16384, "positioned-delete"},
                                        {32768, "select-for-update"},
                                        {65536, "bulk-add"},
                                        {131072, "bulk-update-by-bookmark"},
                                        {262144, "bulk-delete-by-bookmark"},
                                        {524288, "bulk-fetch-by-bookmark"}};
// The number in each `info_` name is the id of the row in `connection_infos` that uses the array,
// so `info_22` belongs to row 22. Arrays with equal contents are kept apart for that reason, which
// lets one row's choices change without touching another's.
constexpr Choice info_22[] = {{0, "null"}, {1, "non-null"}};
constexpr Choice info_23[] = {{0, "delete"}, {1, "close"}, {2, "preserve"}};
constexpr Choice info_24[] = {{0, "delete"}, {1, "close"}, {2, "preserve"}};
// The same level bits as in `txn_isolation`. A driver that reports 0 gets an empty block, not
// none.
constexpr Choice info_26[] = {
    {1, "read-uncommitted"}, {2, "read-committed"}, {4, "repeatable-read"}, {8, "serializable"}};
// These are plain numbers and not bits: 3 means "sensitive", not upper and lower together. The row
// must stay OneOf, because under Bits a 3 would match the choices 1, 2 and 3 at once.
constexpr Choice info_28[] = {{1, "upper"}, {2, "lower"}, {3, "sensitive"}, {4, "mixed"}};
constexpr Choice info_44[] = {
    {1, "forward-only"}, {2, "keyset-driven"}, {4, "dynamic"}, {8, "mixed"}, {16, "static"}};
// ODBC reports 0 when transactions are not supported. There is no choice for 0, so such a driver
// shows none here, the same as when the value could not be read.
constexpr Choice info_46[] = {{1, "dml"}, {2, "all"}, {3, "ddl-commit"}, {4, "ddl-ignore"}};
constexpr Choice info_48[] = {{1, "convert"}, {2, "cast"}};
constexpr Choice info_49[] = {
    {1, "abs"},         {2, "acos"},          {4, "asin"},         {8, "atan"},
    {16, "atan2"},      {32, "ceiling"},      {64, "cos"},         {128, "cot"},
    {256, "exp"},       {512, "floor"},       {1024, "log"},       {2048, "mod"},
    {4096, "sign"},     {8192, "sin"},        {16384, "sqrt"},     {32768, "tan"},
    {65536, "pi"},      {131072, "rand"},     {262144, "degrees"}, {524288, "log10"},
    {1048576, "power"}, {2097152, "radians"}, {4194304, "round"},  {8388608, "truncate"}};
constexpr Choice info_50[] = {{1, "concat"},
                              {2, "insert"},
                              {4, "left"},
                              {8, "ltrim"},
                              {16, "length"},
                              {32, "locate"},
                              {64, "lcase"},
                              {128, "repeat"},
                              {256, "replace"},
                              {512, "right"},
                              {1024, "rtrim"},
                              {2048, "substring"},
                              {4096, "ucase"},
                              {8192, "ascii"},
                              {16384, "char"},
                              {32768, "difference"},
                              {65536, "locate-2"},
                              {131072, "soundex"},
                              {262144, "space"},
                              {524288, "bit-length"},
                              {1048576, "char-length"},
                              {2097152, "character-length"},
                              {4194304, "octet-length"},
                              {8388608, "position"}};
constexpr Choice info_51[] = {{1, "username"}, {2, "dbname"}, {4, "ifnull"}};
constexpr Choice info_52[] = {{1, "now"},
                              {2, "curdate"},
                              {4, "dayofmonth"},
                              {8, "dayofweek"},
                              {16, "dayofyear"},
                              {32, "month"},
                              {64, "quarter"},
                              {128, "week"},
                              {256, "year"},
                              {512, "curtime"},
                              {1024, "hour"},
                              {2048, "minute"},
                              {4096, "second"},
                              {8192, "timestampadd"},
                              {16384, "timestampdiff"},
                              {32768, "dayname"},
                              {65536, "monthname"},
                              {131072, "current-date"},
                              {262144, "current-time"},
                              {524288, "current-timestamp"},
                              {1048576, "extract"}};
constexpr Choice info_72[] = {
    {1, "read-uncommitted"}, {2, "read-committed"}, {4, "repeatable-read"}, {8, "serializable"}};
constexpr Choice info_74[] = {{1, "different"}, {2, "any"}};
constexpr Choice info_75[] = {{0, "null"}, {1, "non-null"}};
constexpr Choice info_81[] = {{1, "any-column"}, {2, "any-order"},      {4, "block"},
                              {8, "bound"},      {16, "output-params"}, {32, "concurrent"}};
constexpr Choice info_82[] = {{1, "close"},       {2, "delete"},  {4, "drop"},
                              {8, "transaction"}, {16, "update"}, {32, "other-hstmt"},
                              {64, "scroll"}};
constexpr Choice info_84[] = {{1, "table"}, {2, "catalog"}};
constexpr Choice info_85[] = {{0, "high"}, {1, "low"}, {2, "start"}, {4, "end"}};
// There is no choice for the bits 8 and 16, so they leave no trace in the result. A value of 35 is
// 32 + 2 + 1 and gives add-column, drop-column and add-column-single.
constexpr Choice info_86[] = {{1, "add-column"},
                              {2, "drop-column"},
                              {4, "add-constraint"},
                              {32, "add-column-single"},
                              {64, "add-column-default"},
                              {128, "add-column-collation"},
                              {256, "set-column-default"},
                              {512, "drop-column-default"},
                              {1024, "drop-column-cascade"},
                              {2048, "drop-column-restrict"},
                              {4096, "add-table-constraint"},
                              {8192, "drop-table-constraint-cascade"},
                              {16384, "drop-table-constraint-restrict"},
                              {32768, "constraint-name-definition"},
                              {65536, "constraint-initially-deferred"},
                              {131072, "constraint-initially-immediate"},
                              {262144, "constraint-deferrable"},
                              {524288, "constraint-non-deferrable"}};
// Here 0 is a real answer with its own word, so "not-supported" can be told from the none of a
// failed read.
constexpr Choice info_88[] = {{0, "not-supported"},
                              {1, "group-by-equals-select"},
                              {2, "group-by-contains-select"},
                              {3, "no-relation"},
                              {4, "collate"}};
constexpr Choice info_91[] = {{1, "dml-statements"},
                              {2, "procedure-invocation"},
                              {4, "table-definition"},
                              {8, "index-definition"},
                              {16, "privilege-definition"}};
constexpr Choice info_92[] = {{1, "dml-statements"},
                              {2, "procedure-invocation"},
                              {4, "table-definition"},
                              {8, "index-definition"},
                              {16, "privilege-definition"}};
constexpr Choice info_93[] = {{1, "upper"}, {2, "lower"}, {3, "sensitive"}, {4, "mixed"}};
constexpr Choice info_95[] = {
    {1, "comparison"}, {2, "exists"}, {4, "in"}, {8, "quantified"}, {16, "correlated-subqueries"}};
constexpr Choice info_96[] = {{1, "union"}, {2, "union-all"}};
constexpr Choice info_109[] = {{1, "frac-second"}, {2, "second"},    {4, "minute"},
                               {8, "hour"},        {16, "day"},      {32, "week"},
                               {64, "month"},      {128, "quarter"}, {256, "year"}};
constexpr Choice info_110[] = {{1, "frac-second"}, {2, "second"},    {4, "minute"},
                               {8, "hour"},        {16, "day"},      {32, "week"},
                               {64, "month"},      {128, "quarter"}, {256, "year"}};
constexpr Choice info_114[] = {{1, "start"}, {2, "end"}};
constexpr Choice info_115[] = {{1, "left"},
                               {2, "right"},
                               {4, "full"},
                               {8, "nested"},
                               {16, "not-ordered"},
                               {32, "inner"},
                               {64, "all-comparison-ops"}};
constexpr Choice info_117[] = {{1, "constraint-name-definition"},
                               {2, "add-domain-constraint"},
                               {4, "drop-domain-constraint"},
                               {8, "add-domain-default"},
                               {16, "drop-domain-default"},
                               {32, "add-constraint-initially-deferred"},
                               {64, "add-constraint-initially-immediate"},
                               {128, "add-constraint-deferrable"},
                               {256, "add-constraint-non-deferrable"}};
constexpr Choice info_118[] = {{1, "sql92-entry"},
                               {2, "fips127-2-transitional"},
                               {4, "sql92-intermediate"},
                               {8, "sql92-full"}};
constexpr Choice info_120[] = {{1, "procedures"}, {2, "explicit"}, {4, "rolled-up"}};
constexpr Choice info_121[] = {
    {1, "select-explicit"}, {2, "row-count-explicit"}, {4, "select-proc"}, {8, "row-count-proc"}};
constexpr Choice info_127[] = {{1, "create-assertion"},
                               {16, "constraint-initially-deferred"},
                               {32, "constraint-initially-immediate"},
                               {64, "constraint-deferrable"},
                               {128, "constraint-non-deferrable"}};
constexpr Choice info_128[] = {
    {1, "create-character-set"}, {2, "collate-clause"}, {4, "limited-collation"}};
constexpr Choice info_129[] = {{1, "create-collation"}};
constexpr Choice info_130[] = {{1, "create-domain"},
                               {2, "default"},
                               {4, "constraint"},
                               {8, "collation"},
                               {16, "constraint-name-definition"},
                               {32, "constraint-initially-deferred"},
                               {64, "constraint-initially-immediate"},
                               {128, "constraint-deferrable"},
                               {256, "constraint-non-deferrable"}};
constexpr Choice info_131[] = {
    {1, "create-schema"}, {2, "authorization"}, {4, "default-character-set"}};
constexpr Choice info_132[] = {{1, "create-table"},
                               {2, "commit-preserve"},
                               {4, "commit-delete"},
                               {8, "global-temporary"},
                               {16, "local-temporary"},
                               {32, "constraint-initially-deferred"},
                               {64, "constraint-initially-immediate"},
                               {128, "constraint-deferrable"},
                               {256, "constraint-non-deferrable"},
                               {512, "column-constraint"},
                               {1024, "column-default"},
                               {2048, "column-collation"},
                               {4096, "table-constraint"},
                               {8192, "constraint-name-definition"}};
constexpr Choice info_133[] = {{1, "create-translation"}};
constexpr Choice info_134[] = {
    {1, "create-view"}, {2, "check-option"}, {4, "cascaded"}, {8, "local"}};
constexpr Choice info_136[] = {{1, "drop-assertion"}};
constexpr Choice info_137[] = {{1, "drop-character-set"}};
constexpr Choice info_138[] = {{1, "drop-collation"}};
constexpr Choice info_139[] = {{1, "drop-domain"}, {2, "restrict"}, {4, "cascade"}};
constexpr Choice info_140[] = {{1, "drop-schema"}, {2, "restrict"}, {4, "cascade"}};
constexpr Choice info_141[] = {{1, "drop-table"}, {2, "restrict"}, {4, "cascade"}};
constexpr Choice info_142[] = {{1, "drop-translation"}};
constexpr Choice info_143[] = {{1, "drop-view"}, {2, "restrict"}, {4, "cascade"}};
constexpr Choice info_148[] = {{0, "#none"}, {1, "asc"}, {2, "desc"}, {3, "all"}};
constexpr Choice info_149[] = {{1, "assertions"},
                               {2, "character-sets"},
                               {4, "check-constraints"},
                               {8, "collations"},
                               {16, "column-domain-usage"},
                               {32, "column-privileges"},
                               {64, "columns"},
                               {128, "constraint-column-usage"},
                               {256, "constraint-table-usage"},
                               {512, "domain-constraints"},
                               {1024, "domains"},
                               {2048, "key-column-usage"},
                               {4096, "referential-constraints"},
                               {8192, "schemata"},
                               {16384, "sql-languages"},
                               {32768, "table-constraints"},
                               {65536, "table-privileges"},
                               {131072, "tables"},
                               {262144, "translations"},
                               {524288, "usage-privileges"},
                               {1048576, "view-column-usage"},
                               {2097152, "view-table-usage"},
                               {4194304, "views"}};
constexpr Choice info_152[] = {{1, "core"}, {2, "level-1"}, {3, "level-2"}};
constexpr Choice info_153[] = {{1, "batch"}, {2, "no-batch"}};
constexpr Choice info_154[] = {{1, "batch"}, {2, "no-batch"}, {3, "no-select"}};
constexpr Choice info_155[] = {{1, "current-date"}, {2, "current-time"}, {4, "current-timestamp"}};
constexpr Choice info_156[] = {
    {1, "cascade"}, {2, "no-action"}, {4, "set-default"}, {8, "set-null"}};
constexpr Choice info_157[] = {
    {1, "cascade"}, {2, "no-action"}, {4, "set-default"}, {8, "set-null"}};
constexpr Choice info_158[] = {
    {1, "usage-on-domain"},      {2, "usage-on-character-set"}, {4, "usage-on-collation"},
    {8, "usage-on-translation"}, {16, "with-grant-option"},     {32, "delete-table"},
    {64, "insert-table"},        {128, "insert-column"},        {256, "references-table"},
    {512, "references-column"},  {1024, "select-table"},        {2048, "update-table"},
    {4096, "update-column"}};
constexpr Choice info_159[] = {{1, "bit-length"}, {2, "char-length"},   {4, "character-length"},
                               {8, "extract"},    {16, "octet-length"}, {32, "position"}};
constexpr Choice info_160[] = {{1, "exists"},
                               {2, "isnotnull"},
                               {4, "isnull"},
                               {8, "match-full"},
                               {16, "match-partial"},
                               {32, "match-unique-full"},
                               {64, "match-unique-partial"},
                               {128, "overlaps"},
                               {256, "unique"},
                               {512, "like"},
                               {1024, "in"},
                               {2048, "between"},
                               {4096, "comparison"},
                               {8192, "quantified-comparison"}};
constexpr Choice info_161[] = {{1, "corresponding-clause"}, {2, "cross-join"},
                               {4, "except-join"},          {8, "full-outer-join"},
                               {16, "inner-join"},          {32, "intersect-join"},
                               {64, "left-outer-join"},     {128, "natural-join"},
                               {256, "right-outer-join"},   {512, "union-join"}};
constexpr Choice info_162[] = {{1, "usage-on-domain"},     {2, "usage-on-character-set"},
                               {4, "usage-on-collation"},  {8, "usage-on-translation"},
                               {16, "grant-option-for"},   {32, "cascade"},
                               {64, "restrict"},           {128, "delete-table"},
                               {256, "insert-table"},      {512, "insert-column"},
                               {1024, "references-table"}, {2048, "references-column"},
                               {4096, "select-table"},     {8192, "update-table"},
                               {16384, "update-column"}};
constexpr Choice info_163[] = {
    {1, "value-expression"}, {2, "null"}, {4, "default"}, {8, "row-subquery"}};
constexpr Choice info_164[] = {{1, "convert"},       {2, "lower"},           {4, "upper"},
                               {8, "substring"},     {16, "translate"},      {32, "trim-both"},
                               {64, "trim-leading"}, {128, "trim-trailing"}, {256, "overlay"},
                               {512, "length"},      {1024, "position"},     {2048, "concat"}};
constexpr Choice info_165[] = {{1, "case"}, {2, "cast"}, {4, "coalesce"}, {8, "nullif"}};
constexpr Choice info_169[] = {{1, "avg"},
                               {2, "count"},
                               {4, "max"},
                               {8, "min"},
                               {16, "sum"},
                               {32, "distinct"},
                               {64, "all"},
                               {128, "every"},
                               {256, "any"},
                               {512, "stdev-op"},
                               {1024, "stdev-samp"},
                               {2048, "var-samp"},
                               {4096, "var-pop"},
                               {8192, "array-agg"},
                               {16384, "collect"},
                               {32768, "fusion"},
                               {65536, "intersection"}};
constexpr Choice info_170[] = {{1, "create-index"}, {2, "drop-index"}};
constexpr Choice info_172[] = {{1, "insert-literals"}, {2, "insert-searched"}, {4, "select-into"}};
constexpr Choice info_10021[] = {{1, "connection"}, {2, "statement"}};
// Goes through OneOf and not Logic on purpose of the result: a value that could not be read, or is
// neither 0 nor 1, stays none, where Logic would turn a failed read into false.
constexpr Choice info_10024[] = {{0, "#false"}, {1, "#true"}};
constexpr Choice info_10025[] = {{0, "#false"}, {1, "#true"}};
// Read with SQLGetInfoW, whose ids are a separate number space from the connection attributes: 101
// is "max-columns-in-table" here but "access-mode" in `connection_attrs`. A new row needs its id
// in `text_infos` or `short_infos` when the value is a text or 16 bits wide; otherwise it is read
// as a 32-bit integer. YesNo rows must be in `text_infos`, because `present` gives true only for a
// string.
constexpr Row connection_infos[] = {
    {0, "max-driver-connections", Presentation::Raw, {}},
    {1, "max-concurrent-activities", Presentation::Raw, {}},
    {2, "data-source-name", Presentation::Raw, {}},
    {6, "driver-name", Presentation::Raw, {}},
    {7, "driver-ver", Presentation::Raw, {}},
    {10, "odbc-ver", Presentation::Raw, {}},
    {11, "row-updates", Presentation::YesNo, {}},
    {13, "server-name", Presentation::Raw, {}},
    {14, "search-pattern-escape", Presentation::Raw, {}},
    {17, "dbms-name", Presentation::Raw, {}},
    {18, "dbms-ver", Presentation::Raw, {}},
    {19, "accessible-tables", Presentation::YesNo, {}},
    {20, "accessible-procedures", Presentation::YesNo, {}},
    {21, "procedures", Presentation::YesNo, {}},
    {22, "concat-null-behavior", Presentation::OneOf, info_22},
    {23, "cursor-commit-behavior", Presentation::OneOf, info_23},
    {24, "cursor-rollback-behavior", Presentation::OneOf, info_24},
    {25, "data-source-read-only", Presentation::YesNo, {}},
    {26, "default-txn-isolation", Presentation::Bits, info_26},
    {27, "expressions-in-orderby", Presentation::YesNo, {}},
    {28, "identifier-case", Presentation::OneOf, info_28},
    {29, "identifier-quote-char", Presentation::Raw, {}},
    {30, "max-column-name-len", Presentation::Raw, {}},
    {31, "max-cursor-name-len", Presentation::Raw, {}},
    {32, "max-schema-name-len", Presentation::Raw, {}},
    {33, "max-procedure-name-len", Presentation::Raw, {}},
    {34, "max-catalog-name-len", Presentation::Raw, {}},
    {35, "max-table-name-len", Presentation::Raw, {}},
    {36, "mult-result-sets", Presentation::YesNo, {}},
    {37, "multiple-active-txn", Presentation::YesNo, {}},
    {38, "outer-joins", Presentation::YesNo, {}},
    {39, "schema-term", Presentation::Raw, {}},
    {40, "procedure-term", Presentation::Raw, {}},
    {41, "catalog-name-separator", Presentation::Raw, {}},
    {42, "catalog-term", Presentation::Raw, {}},
    {44, "scroll-options", Presentation::Bits, info_44},
    {45, "table-term", Presentation::Raw, {}},
    {46, "txn-capable", Presentation::OneOf, info_46},
    {47, "user-name", Presentation::Raw, {}},
    {48, "convert-functions", Presentation::Bits, info_48},
    {49, "numeric-functions", Presentation::Bits, info_49},
    {50, "string-functions", Presentation::Bits, info_50},
    {51, "system-functions", Presentation::Bits, info_51},
    {52, "timedate-functions", Presentation::Bits, info_52},
    {53, "convert-bigint", Presentation::Bits, supported_conversions},
    {54, "convert-binary", Presentation::Bits, supported_conversions},
    {55, "convert-bit", Presentation::Bits, supported_conversions},
    {56, "convert-char", Presentation::Bits, supported_conversions},
    {57, "convert-date", Presentation::Bits, supported_conversions},
    {58, "convert-decimal", Presentation::Bits, supported_conversions},
    {59, "convert-double", Presentation::Bits, supported_conversions},
    {60, "convert-float", Presentation::Bits, supported_conversions},
    {61, "convert-integer", Presentation::Bits, supported_conversions},
    {62, "convert-longvarchar", Presentation::Bits, supported_conversions},
    {63, "convert-numeric", Presentation::Bits, supported_conversions},
    {64, "convert-real", Presentation::Bits, supported_conversions},
    {65, "convert-smallint", Presentation::Bits, supported_conversions},
    {66, "convert-time", Presentation::Bits, supported_conversions},
    {67, "convert-timestamp", Presentation::Bits, supported_conversions},
    {68, "convert-tinyint", Presentation::Bits, supported_conversions},
    {69, "convert-varbinary", Presentation::Bits, supported_conversions},
    {70, "convert-varchar", Presentation::Bits, supported_conversions},
    {71, "convert-longvarbinary", Presentation::Bits, supported_conversions},
    {72, "txn-isolation-option", Presentation::Bits, info_72},
    {73, "integrity", Presentation::YesNo, {}},
    {74, "correlation-name", Presentation::OneOf, info_74},
    {75, "non-nullable-columns", Presentation::OneOf, info_75},
    {77, "driver-odbc-ver", Presentation::Raw, {}},
    {81, "getdata-extensions", Presentation::Bits, info_81},
    {82, "bookmark-persistence", Presentation::Bits, info_82},
    {84, "file-usage", Presentation::Bits, info_84},
    {85, "null-collation", Presentation::OneOf, info_85},
    {86, "alter-table", Presentation::Bits, info_86},
    {87, "column-alias", Presentation::YesNo, {}},
    {88, "group-by", Presentation::OneOf, info_88},
    {89, "keywords", Presentation::Raw, {}},
    {90, "order-by-columns-in-select", Presentation::YesNo, {}},
    {91, "schema-usage", Presentation::Bits, info_91},
    {92, "catalog-usage", Presentation::Bits, info_92},
    {93, "quoted-identifier-case", Presentation::OneOf, info_93},
    {94, "special-characters", Presentation::Raw, {}},
    {95, "subqueries", Presentation::Bits, info_95},
    {96, "union", Presentation::Bits, info_96},
    {97, "max-columns-in-group-by", Presentation::Raw, {}},
    {98, "max-columns-in-index", Presentation::Raw, {}},
    {99, "max-columns-in-order-by", Presentation::Raw, {}},
    {100, "max-columns-in-select", Presentation::Raw, {}},
    {101, "max-columns-in-table", Presentation::Raw, {}},
    {102, "max-index-size", Presentation::Raw, {}},
    {103, "max-row-size-includes-long", Presentation::YesNo, {}},
    {104, "max-row-size", Presentation::Raw, {}},
    {105, "max-statement-len", Presentation::Raw, {}},
    {106, "max-tables-in-select", Presentation::Raw, {}},
    {107, "max-user-name-len", Presentation::Raw, {}},
    {108, "max-char-literal-len", Presentation::Raw, {}},
    {109, "timedate-add-intervals", Presentation::Bits, info_109},
    {110, "timedate-diff-intervals", Presentation::Bits, info_110},
    {111, "need-long-data-len", Presentation::YesNo, {}},
    {112, "max-binary-literal-len", Presentation::Raw, {}},
    {113, "like-escape-clause", Presentation::YesNo, {}},
    {114, "catalog-location", Presentation::OneOf, info_114},
    {115, "oj-capabilities", Presentation::Bits, info_115},
    {116, "active-environments", Presentation::Raw, {}},
    {117, "alter-domain", Presentation::Bits, info_117},
    {118, "sql-conformance", Presentation::Bits, info_118},
    {120, "batch-row-count", Presentation::Bits, info_120},
    {121, "batch-support", Presentation::Bits, info_121},
    {127, "create-assertion", Presentation::Bits, info_127},
    {128, "create-character-set", Presentation::Bits, info_128},
    {129, "create-collation", Presentation::Bits, info_129},
    {130, "create-domain", Presentation::Bits, info_130},
    {131, "create-schema", Presentation::Bits, info_131},
    {132, "create-table", Presentation::Bits, info_132},
    {133, "create-translation", Presentation::Bits, info_133},
    {134, "create-view", Presentation::Bits, info_134},
    {136, "drop-assertion", Presentation::Bits, info_136},
    {137, "drop-character-set", Presentation::Bits, info_137},
    {138, "drop-collation", Presentation::Bits, info_138},
    {139, "drop-domain", Presentation::Bits, info_139},
    {140, "drop-schema", Presentation::Bits, info_140},
    {141, "drop-table", Presentation::Bits, info_141},
    {142, "drop-translation", Presentation::Bits, info_142},
    {143, "drop-view", Presentation::Bits, info_143},
    {144, "dynamic-cursor-attributes1", Presentation::Bits, cursor_attributes},
    {145, "dynamic-cursor-attributes2", Presentation::Bits, cursor_attributes},
    {146, "forward-only-cursor-attributes1", Presentation::Bits, cursor_attributes},
    {147, "forward-only-cursor-attributes2", Presentation::Bits, cursor_attributes},
    {148, "index-keywords", Presentation::Bits, info_148},
    {149, "info-schema-views", Presentation::Bits, info_149},
    {150, "keyset-cursor-attributes1", Presentation::Bits, cursor_attributes},
    {151, "keyset-cursor-attributes2", Presentation::Bits, cursor_attributes},
    {152, "odbc-interface-conformance", Presentation::OneOf, info_152},
    {153, "param-array-row-counts", Presentation::OneOf, info_153},
    {154, "param-array-selects", Presentation::OneOf, info_154},
    {155, "sql92-datetime-functions", Presentation::Bits, info_155},
    {156, "sql92-foreign-key-delete-rule", Presentation::Bits, info_156},
    {157, "sql92-foreign-key-update-rule", Presentation::Bits, info_157},
    {158, "sql92-grant", Presentation::Bits, info_158},
    {159, "sql92-numeric-value-functions", Presentation::Bits, info_159},
    {160, "sql92-predicates", Presentation::Bits, info_160},
    {161, "sql92-relational-join-operators", Presentation::Bits, info_161},
    {162, "sql92-revoke", Presentation::Bits, info_162},
    {163, "sql92-row-value-constructor", Presentation::Bits, info_163},
    {164, "sql92-string-functions", Presentation::Bits, info_164},
    {165, "sql92-value-expressions", Presentation::Bits, info_165},
    {167, "static-cursor-attributes1", Presentation::Bits, cursor_attributes},
    {168, "static-cursor-attributes2", Presentation::Bits, cursor_attributes},
    {169, "aggregate-functions", Presentation::Bits, info_169},
    {170, "ddl-index", Presentation::Bits, info_170},
    {171, "dm-ver", Presentation::Raw, {}},
    {172, "insert-statement", Presentation::Bits, info_172},
    {10002, "describe-parameter", Presentation::YesNo, {}},
    {10003, "catalog-name", Presentation::YesNo, {}},
    {10004, "collation-seq", Presentation::Raw, {}},
    {10005, "max-identifier-len", Presentation::Raw, {}},
    {10021, "async-mode", Presentation::Bits, info_10021},
    {10024, "driver-aware-pooling-supported", Presentation::OneOf, info_10024},
    {10025, "async-notification", Presentation::OneOf, info_10025},
};

// Information types whose value is a text.
constexpr int text_infos[] = {20, 19, 10003, 41, 42, 10004, 87, 2,   25,  17, 18, 10002, 171,
                              6,  77, 7,     27, 29, 73,    89, 113, 103, 36, 37, 111,   10,
                              90, 38, 40,    21, 11, 39,    14, 13,  94,  45, 47, 10000};
// Information types whose value is a 16-bit integer.
constexpr int short_infos[] = {0,  1,  22, 23, 24, 28, 30, 31,  32,  33,  34,  35,  46,  74,   75,
                               84, 85, 88, 93, 97, 98, 99, 100, 101, 106, 107, 114, 116, 10005};
// The ids of current-catalog, tracefile and translate-lib in `connection_attrs`. They are shown
// Raw, so the decoded text reaches the caller as it is.
constexpr int text_connection_attrs[] = {109, 105, 106};
// 111 is the quiet-mode row. 119 has no row in `connection_attrs`, so it matters only when
// `pick_metadata` is called with that id directly.
constexpr int pointer_connection_attrs[] = {119, 111};
// SQL_ATTR_APP_PARAM_DESC ... SQL_ATTR_ROWS_FETCHED_PTR, and the async statement event (10020).
constexpr int pointer_statement_attrs[] = {10011, 10010, 10020, 16, 10013, 10012, 17,
                                           19,    20,    21,    23, 24,    25,    26};

// The array length is deduced, so lists of different sizes share this one linear search and none
// needs an end mark or a separate count.
template <std::size_t N>
bool listed(const int (&list)[N], int id) {
  return std::find(std::begin(list), std::end(list), id) != std::end(list);
}

// How many bytes of the driver's answer count and how they are read: UTF-16 up to a terminator,
// one address, 2 bytes unsigned, 4 bytes signed or 8 bytes. This is about the raw value only; what
// the caller finally sees is decided by Presentation.
enum class Shape { Text, Pointer, Short, Integer, Wide };

// The driver only fills a buffer and does not say what type it wrote, so the width has to be known
// from the id. `attribute` matters for connections alone, where the two number spaces overlap: 111
// is a pointer as an attribute (quiet-mode) but a text as an information type
// (need-long-data-len).
Shape shape_of(RecordType type, int id, bool attribute) {
  if (type == RecordType::Connection && !attribute) {
    if (listed(text_infos, id)) return Shape::Text;
    if (listed(short_infos, id)) return Shape::Short;
    // What is left is 32 bits wide, including the bit masks. An unknown id also ends here and is
    // read as an integer, not refused.
    return Shape::Integer;
  }
  if (type == RecordType::Connection) {
    if (listed(text_connection_attrs, id)) return Shape::Text;
    if (listed(pointer_connection_attrs, id)) return Shape::Pointer;
    return Shape::Integer;
  }
  if (type == RecordType::Statement) {
    if (listed(pointer_statement_attrs, id)) return Shape::Pointer;
    return Shape::Wide;  // statement attributes are SQLULEN wide
  }
  // Environment records arrive here, as would any record type not tested above.
  return Shape::Integer;
}

// Turns the text of a choice into a script value: "forward" becomes a word, "#true" a logic value
// and "#3.8" the float 3.8.
Value choice_value(const char* result) {
  std::string_view r(result);
  if (r == "#none") return Value();
  if (r == "#false") return Value::logic(false);
  if (r == "#true") return Value::logic(true);
  // Must come after the three fixed names, because std::stod throws when given "none" or "true".
  if (r.starts_with('#')) return Value::number(std::stod(std::string(r.substr(1))));
  return Value::word(r);
}

// Floats are accepted because `integer_value` hands out numbers beyond 32 bits as floats. The
// fraction is cut off, not rounded. None, texts and other kinds give no number, which lets each
// caller choose its own fallback.
std::optional<std::int64_t> integer_of(const Value& v) {
  if (v.is_integer()) return v.as_integer();
  if (v.is_float()) return static_cast<std::int64_t>(v.as_float());
  return std::nullopt;
}

// Works on the value alone and never asks the driver. When the read failed and `v` is none, the
// result depends on the row: Raw and OneOf give none, YesNo and Logic give false, and Bits gives
// an empty block. A false in the final map therefore does not prove that the driver answered.
Value present(const Row& row, const Value& v) {
  switch (row.presentation) {
    case Presentation::Raw:
      return v;
    case Presentation::YesNo:
      // Only the text "Y", in either case, counts as true. "N", an empty text, and a value that is
      // not a string are all false.
      return Value::logic(v.is_string() && equal_ignoring_case(v.as_string(), "Y"));
    case Presentation::Logic: {
      auto n = integer_of(v);
      // A number is true unless it is 0. Without a number, none and strings are false and any
      // other kind is true.
      return Value::logic(n.has_value() ? *n != 0 : (!v.is_none() && v.kind() != Kind::String));
    }
    case Presentation::OneOf: {
      auto n = integer_of(v);
      if (!n) return Value();
      // The first equal choice wins, so a value listed twice in one array would show only its
      // first word.
      for (const auto& c : row.choices) {
        if (c.value == *n) return choice_value(c.result);
      }
      // A number the table does not know becomes none and the raw number is lost to the caller; a
      // cursor type of 7, for example, is shown as none.
      return Value();
    }
    case Presentation::Bits: {
      std::vector<Value> words;
      auto n = integer_of(v);
      if (n && *n != 0) {
        // Words come out in table order, whatever the driver meant by its bits. With `info_115`,
        // 35 is 32 + 2 + 1 and gives left, right and inner.
        for (const auto& c : row.choices) {
          // Any shared bit is enough, so a choice should hold a single bit if its word is to
          // appear alone. A choice of 0 shares no bit and cannot be listed.
          if ((c.value & *n) != 0) words.push_back(choice_value(c.result));
        }
      }
      return Value::block(std::move(words));
    }
  }
  // Each presentation returns inside the switch; this gives the function a return value on the
  // remaining path.
  return v;
}

// Script integers are 32 bits wide, so larger numbers become floats instead of being cut:
// 2147483647 stays an integer and 2147483648 becomes a float. A double holds whole numbers exactly
// up to 2^53, beyond which low digits may be lost.
Value integer_value(std::int64_t n) {
  if (n >= std::numeric_limits<std::int32_t>::min() &&
      n <= std::numeric_limits<std::int32_t>::max())
    return Value::integer(static_cast<std::int32_t>(n));
  return Value::number(static_cast<double>(n));
}

}  // namespace

namespace detail {

// Reads one raw value from the driver, before any presentation. The record type selects the ODBC
// function, and for a connection `attribute` selects between SQLGetConnectAttrW and SQLGetInfoW.
// The answer goes into a byte buffer that is decoded by shape after the loop. Apart from lack of
// memory, an invalid handle and whatever `checked` may raise, a failure gives none.
Value pick_metadata(Record& record, int identifier, bool attribute) {
  // Worked out once up front; the shape depends on the id and not on what the driver returns.
  const Shape shape = shape_of(record.type, identifier, attribute);
  // Counted in bytes, as these functions expect for wide texts, so the first attempt has room for
  // 1000 UTF-16 units including the terminator.
  SQLINTEGER length = 2000;
  std::vector<std::uint8_t> buffer;
  SQLRETURN rc = SQL_ERROR;
  SQLINTEGER got = 0;
  // The second attempt is for a text that did not fit the first buffer. There is no third: if the
  // text has grown again in between, `continue` ends the loop and the part that was received is
  // decoded.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      // Allocates more than the driver is told about: 4002 bytes for a length of 2000. The zeros
      // guarantee a terminator after a text of any length, and they also stand in for bytes a
      // driver leaves unwritten when its value is narrower than the shape, which on a
      // little-endian machine still gives the right number. Filling again on the second attempt
      // removes the first answer.
      buffer.assign((static_cast<std::size_t>(length) + 1) * 2, 0);
    } catch (const std::bad_alloc&) {
      // Running out of memory is reported through the library's own error, so callers do not meet
      // std::bad_alloc from this allocation.
      raise_no_memory();
    }
    // Cleared for each attempt because a driver may leave it untouched for values of fixed size,
    // and an old length would then be compared below.
    got = 0;
    void* data = buffer.data();
    switch (record.type) {
      case RecordType::Environment:
        rc = checked(record, "SQLGetEnvAttr",
                     [&] { return SQLGetEnvAttr(record.handle, identifier, data, length, &got); });
        break;
      case RecordType::Connection:
        if (attribute) {
          rc = checked(record, "SQLGetConnectAttrW", [&] {
            return SQLGetConnectAttrW(record.handle, identifier, data, length, &got);
          });
        } else {
          // SQLGetInfoW reports a 16-bit length. Handing it the address of the 32-bit `got` would
          // set only half of that variable, so a separate one is used and widened after the call.
          SQLSMALLINT short_got = 0;
          rc = checked(record, "SQLGetInfoW", [&] {
            // The limit of 32767 keeps the cast to a 16-bit length from turning negative when a
            // second attempt asks for more. The buffer itself is still at least as large as the
            // length passed.
            return SQLGetInfoW(record.handle, static_cast<SQLUSMALLINT>(identifier), data,
                               static_cast<SQLSMALLINT>(std::min<SQLINTEGER>(length, 32767)),
                               &short_got);
          });
          got = short_got;
        }
        break;
      default:
        // Any type other than environment and connection is treated as a statement, the same
        // choice that `about_entity` makes for its table.
        rc = checked(record, "SQLGetStmtAttrW", [&] {
          return SQLGetStmtAttrW(record.handle, identifier, data, length, &got);
        });
        break;
    }
    // SQL_SUCCESS_WITH_INFO alone may be some unrelated warning. Only a reported length beyond the
    // space offered means the text was cut, and then that length is used for the next attempt.
    if (rc == SQL_SUCCESS_WITH_INFO && got > length) {
      length = got;
      continue;
    }
    break;
  }
  // An invalid handle is raised because no other value could be read through it either.
  if (rc == SQL_INVALID_HANDLE) raise_invalid_handle(record);
  // Other failures become none, so that one attribute the driver does not support does not spoil
  // the whole map that `about_entity` builds.
  if (!succeeded(rc)) return Value();
  switch (shape) {
    case Shape::Text: {
      std::size_t units = 0;
      // Counted in UTF-16 units, two bytes each. The bound keeps the scan inside the buffer even
      // if no terminator is found.
      const std::size_t max_units = buffer.size() / 2;
      const auto* p = reinterpret_cast<const char16_t*>(buffer.data());
      while (units < max_units && p[units] != 0) ++units;
      // The length comes from the terminator and not from `got`, so it does not matter how a
      // driver counts the length it reports.
      return Value::string(utf8_from_units(buffer.data(), units));
    }
    case Shape::Pointer: {
      void* address = nullptr;
      // Copied with memcpy, here and in the cases below, because the bytes of the buffer may not
      // be read directly as an object of another type. The buffer never holds fewer than 4002
      // bytes, so the copies stay inside it.
      std::memcpy(&address, buffer.data(), sizeof address);
      return handle_value(address);
    }
    case Shape::Short: {
      // Unsigned, so that 65535 stays 65535 and does not become -1. It always fits a 32-bit script
      // integer.
      std::uint16_t n;
      std::memcpy(&n, buffer.data(), 2);
      return Value::integer(n);
    }
    case Shape::Integer: {
      // Signed, so a mask with its top bit set shows as a negative number under Raw. Bits still
      // works on it, because widening to 64 bits keeps the lower 32 bits as they are.
      std::int32_t n;
      std::memcpy(&n, buffer.data(), 4);
      return Value::integer(n);
    }
    case Shape::Wide: {
      // Eight bytes match SQLULEN on 64-bit platforms. A value with all bits set reads as -1.
      std::int64_t n;
      std::memcpy(&n, buffer.data(), 8);
      return integer_value(n);
    }
  }
  return Value();
}

}  // namespace detail

// Builds the map of all values the table for this record knows. `infos` matters only for
// connections, where it switches from attributes to information types. Each row costs one driver
// call, or two when a text did not fit, so this is not meant for reading a single value;
// `pick_metadata` does that.
Value about_entity(Record& record, bool infos) {
  std::span<const Row> table;
  // True for each table except `connection_infos`. It must change together with the table, since
  // the same id means something else in the other number space.
  bool attribute = true;
  switch (record.type) {
    case RecordType::Environment:
      table = environment_attrs;
      break;
    case RecordType::Connection:
      if (infos)
        table = connection_infos, attribute = false;
      else
        table = connection_attrs;
      break;
    default:
      table = statement_attrs;
      break;
  }
  // Collected in a vector first, because the sorting has to be finished before the map is filled.
  std::vector<std::pair<std::string, Value>> pairs;
  for (const Row& row : table) {
    // A value that could not be read keeps its entry, in the form `present` gives to none, so the
    // same names appear for each driver.
    pairs.emplace_back(row.name, present(row, detail::pick_metadata(record, row.id, attribute)));
  }
  // Compares the names with case folded, so case does not affect the order. Being stable, it
  // leaves names that compare equal in table order.
  std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
    return fold_case(a.first) < fold_case(b.first);
  });
  Value map = Value::empty_map();
  for (auto& [name, value] : pairs) map.as_map().put(Value::string(name), value);
  return map;
}

// Applies the table's presentation to a value the caller already has, without a driver call. The
// table is chosen as in `about_entity`: for a connection, id 102 with a raw 1 gives true
// (autocommit) when `infos` is false, but stays 1 (max-index-size) when it is true.
Value present_value(RecordType type, bool infos, int identifier, const Value& raw) {
  // The spans are spelled out because the tables are arrays of different lengths, which the
  // conditional operator cannot bring to one type.
  std::span<const Row> table =
      type == RecordType::Environment ? std::span<const Row>(environment_attrs)
      : type == RecordType::Statement ? std::span<const Row>(statement_attrs)
      : infos                         ? std::span<const Row>(connection_infos)
                                      : std::span<const Row>(connection_attrs);
  for (const Row& row : table) {
    if (row.id == identifier) return present(row, raw);
  }
  // An id without a row is not an error; its value is returned unchanged.
  return raw;
}

// Counts the rows from the arrays themselves, so the numbers follow when a row is added or
// removed.
TableSizes table_sizes() {
  // The values are matched to the fields of TableSizes by position: environment, connection,
  // statement and then the information types. Reordering either side alone would swap counts
  // without a compile error.
  return {std::size(environment_attrs), std::size(connection_attrs), std::size(statement_attrs),
          std::size(connection_infos)};
}

}  // namespace lorvane::odbc
