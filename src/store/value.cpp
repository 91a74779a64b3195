/*
 * Builds, compares, copies and releases the tagged 16-byte values, and keeps the table of interned
 * words that they point into. A spelling is looked for first in the calling thread's own map and
 * then in the shared table, where spellings that fold alike get one folded id; relaxed word
 * equality and the word keys of maps rest on that id. Payloads on the heap carry a count of
 * holders: a constructor starts or takes over one hold, a plain copy adds one, and the last drop
 * frees the payload by kind. Texts in shared chunks are counted in the chunk's header instead, and
 * bulk release gathers those holds to touch each count less often. Copying and comparing walk
 * blocks and maps recursively on top of these pieces.
 */
#include "store/value.h"

#include <utf8proc.h>

#include <cmath>
#include <deque>
#include <mutex>
#include <shared_mutex>

#include "base/error.h"
#include "store/notation.h"
#include "store/utf8_text.h"

namespace lorvane {

namespace {

using SpellingMap = std::unordered_map<std::string, const Symbol*, TextHash, std::equal_to<>>;

// The symbol table: append-only, so pointers handed out stay valid. Shared by every session in
// the process, also by sessions on other threads: readers share the lock, a new spelling takes
// it alone.
struct SymbolTable {
  std::shared_mutex mutex;
  // A deque keeps its elements in place on push_back, where a vector would move them and break
  // every Symbol pointer held by a value or a thread's map.
  std::deque<Symbol> symbols;
  SpellingMap by_spelling;
  // Folded text to folded id. The ids are handed out from 0 in order of first use, apart from the
  // per-spelling ids.
  std::unordered_map<std::string, std::uint32_t, TextHash, std::equal_to<>> folded_ids;
};

// The table is made on the first call, which the language guards between threads, so interning
// also works while other static objects are still being set up.
SymbolTable& symbol_table() {
  static SymbolTable table;
  return table;
}

// Each thread remembers the spellings it has met, so the words of its documents are found
// without touching the shared lock. Entries never go stale: the table only grows.
SpellingMap& spellings_seen_by_this_thread() {
  thread_local SpellingMap seen;
  return seen;
}

}  // namespace

std::string fold_case(std::string_view text) {
  std::string out;
  fold_case_checked(text, out);
  return out;
}

bool fold_case_checked(std::string_view text, std::string& out) {
  // ASCII text is valid UTF-8 and folds byte for byte, so the library call and its allocation are
  // spared.
  if (is_ascii(text)) {
    out = ascii_lowercase(text);
    return true;
  }
  utf8proc_uint8_t* folded = nullptr;
  // The length is passed, so a NUL inside the text does not end it. Folding can change the length:
  // "ß" becomes "ss". Composition is not asked for, so an accented letter and its form with a
  // combining mark stay different.
  auto length = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                             static_cast<utf8proc_ssize_t>(text.size()), &folded,
                             static_cast<utf8proc_option_t>(UTF8PROC_CASEFOLD | UTF8PROC_STABLE));
  if (length < 0) {
    // Not valid UTF-8: fold the ASCII letters and keep the other bytes as they are.
    out = ascii_lowercase(text);
    // For example the bytes 41 FF 42 give 61 FF 62 and false; `out` is filled in either case,
    // which is why fold_case can ignore the result.
    return false;
  }
  out.assign(reinterpret_cast<char*>(folded), static_cast<std::size_t>(length));
  // utf8proc allocates the result with malloc and leaves it to the caller, so it goes back through
  // free and not through delete.
  std::free(folded);
  return true;
}

std::string ascii_lowercase(std::string_view text) {
  std::string out(text);
  // Bytes of 0x80 and more lie outside A to Z, so multi-byte sequences pass through whole and the
  // length stays the same.
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a == b) return true;  // the usual case (a closing tag as it was opened) needs no folding
  // Both sides must be ASCII for the length test to hold. With other letters, texts of different
  // length can be equal: "straße" and "STRASSE" both fold to "strasse".
  if (is_ascii(a) && is_ascii(b)) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      char x = a[i], y = b[i];
      if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
      if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
      if (x != y) return false;
    }
    return true;
  }
  return fold_case(a) == fold_case(b);
}

namespace {

// Finds or adds a spelling in the shared table. The first look takes the lock shared, as most
// spellings are there already after a while; only a miss goes on to fold the text and take the
// lock alone.
const Symbol* intern_shared(std::string_view spelling) {
  auto& table = symbol_table();
  {
    std::shared_lock lock(table.mutex);
    if (auto it = table.by_spelling.find(spelling); it != table.by_spelling.end())
      return it->second;
  }
  // Folding happens between the two locks, so other threads do not wait for it.
  std::string folded = fold_case(spelling);
  std::unique_lock lock(table.mutex);
  // Another thread may have added it between the two locks.
  if (auto it = table.by_spelling.find(spelling); it != table.by_spelling.end()) return it->second;
  std::string key(spelling);
  // The current size is the next free id and counts only if the folded text is new; otherwise
  // `fit` is the entry already there. Starting from an empty table, "Name" gets id 0 and folded id
  // 0, "name" gets id 1 and folded id 0, and "other" gets id 2 and folded id 1.
  auto [fit, inserted] =
      table.folded_ids.emplace(folded, static_cast<std::uint32_t>(table.folded_ids.size()));
  (void)inserted;
  table.symbols.push_back(
      Symbol{key, folded, static_cast<std::uint32_t>(table.symbols.size()), fit->second});
  // The address is taken from the deque's element, not from a local, since it is what all threads
  // keep from now on.
  const Symbol* symbol = &table.symbols.back();
  table.by_spelling.emplace(std::move(key), symbol);
  return symbol;
}

}  // namespace

const Symbol* intern(std::string_view spelling) {
  auto& seen = spellings_seen_by_this_thread();
  if (auto it = seen.find(spelling); it != seen.end()) return it->second;
  const Symbol* symbol = intern_shared(spelling);
  // The map keeps its own copy of the spelling, because the view may point into a text that goes
  // away before the thread does.
  seen.emplace(std::string(spelling), symbol);
  return symbol;
}

// Looks by exact spelling first and then by folded text, so "NAME" finds the id of "name" even if
// "NAME" itself was never interned. A miss adds nothing, so asking for unknown names does not make
// the table grow.
std::int64_t folded_id_of(std::string_view spelling) {
  auto& seen = spellings_seen_by_this_thread();
  if (auto it = seen.find(spelling); it != seen.end()) return it->second->folded_id;
  auto& table = symbol_table();
  std::string folded = fold_case(spelling);
  std::shared_lock lock(table.mutex);
  if (auto it = table.by_spelling.find(spelling); it != table.by_spelling.end())
    return it->second->folded_id;
  if (auto it = table.folded_ids.find(folded); it != table.folded_ids.end()) return it->second;
  return -1;
}

// The switch has no default, so a compiler that checks enum switches can point out a new Kind left
// out here. The names also go into error messages and into the index keys of maps
// (Map::other_key).
std::string_view kind_name(Kind kind) {
  switch (kind) {
    case Kind::None:
      return "none";
    case Kind::Logic:
      return "logic";
    case Kind::Integer:
      return "integer";
    case Kind::Float:
      return "float";
    case Kind::String:
      return "string";
    case Kind::Word:
      return "word";
    case Kind::SetWord:
      return "set-word";
    case Kind::LitWord:
      return "lit-word";
    case Kind::GetWord:
      return "get-word";
    case Kind::Refinement:
      return "refinement";
    case Kind::Issue:
      return "issue";
    case Kind::Char:
      return "char";
    case Kind::File:
      return "file";
    case Kind::Date:
      return "date";
    case Kind::Tuple:
      return "tuple";
    case Kind::Time:
      return "time";
    case Kind::Path:
      return "path";
    case Kind::Block:
      return "block";
    case Kind::Paren:
      return "paren";
    case Kind::Map:
      return "map";
    case Kind::Binary:
      return "binary";
    case Kind::Object:
      return "object";
  }
  return "unknown";
}

// ---- construction

Value Value::logic(bool b) {
  Value v;
  v.kind_ = Kind::Logic;
  v.logic_ = b;
  return v;
}

Value Value::integer(std::int32_t i) {
  Value v;
  v.kind_ = Kind::Integer;
  v.integer_ = i;
  return v;
}

Value Value::number(double d) {
  Value v;
  v.kind_ = Kind::Float;
  v.float_ = d;
  return v;
}

Value Value::string(std::string s) {
  Value v;
  v.start_heap<std::string>(Kind::String, std::move(s));
  return v;
}

// Makes a string that points into a chunk and adds one hold to that chunk's count; the caller's
// own hold stays the caller's to drop.
Value Value::shared_text(std::string_view text) {
  // The length is kept in 32 bits; a longer text (not met in practice) gets its own copy.
  if (text.size() > UINT32_MAX) return string(std::string(text));
  Value v;
  v.kind_ = Kind::String;
  v.shared_text_ = true;
  v.text_bytes_ = text.data();
  v.text_length_ = static_cast<std::uint32_t>(text.size());
  // The flag and the address must be set by now: payload_header() reads both to find the chunk's
  // header.
  v.payload_header().hold();
  return v;
}

Value Value::file(std::string path) {
  Value v;
  v.start_heap<std::string>(Kind::File, std::move(path));
  return v;
}

Value Value::symbol_value(Kind kind, std::string_view spelling) {
  return symbol_value(kind, intern(spelling));
}

Value Value::symbol_value(Kind kind, const Symbol* symbol) {
  Value v;
  v.kind_ = kind;
  v.symbol_ = symbol;
  if (!v.has_symbol()) raise(std::string("not a word kind: ") + std::string(kind_name(kind)));
  return v;
}

Value Value::character(char32_t c) {
  Value v;
  v.kind_ = Kind::Char;
  v.char_ = c;
  return v;
}

Value Value::date(const Date& d) {
  Value v;
  v.start_heap<Date>(Kind::Date, d);
  return v;
}

Value Value::time(const TimeOfDay& t) {
  Value v;
  v.kind_ = Kind::Time;
  v.time_ = t;
  return v;
}

Value Value::tuple(const Tuple& t) {
  Value v;
  v.start_heap<Tuple>(Kind::Tuple, t);
  return v;
}

Value Value::block(BlockPtr b) {
  Value v;
  // The pointer's hold passes to the value with no change of the count. A null pointer gives a new
  // empty block, since as_block() reads heap_ without a null test. The kind is set last, so if the
  // allocation throws, `v` is still none and its destructor has nothing to drop.
  v.heap_ = b ? b.release() : new Payload<Block>();
  v.kind_ = Kind::Block;
  return v;
}

Value Value::block(std::vector<Value> values) {
  Value v;
  v.start_heap<Block>(Kind::Block, std::move(values));
  return v;
}

Value Value::paren(std::vector<Value> values) {
  Value v;
  v.start_heap<Block>(Kind::Paren, std::move(values));
  return v;
}

Value Value::path(std::vector<Value> parts) {
  Value v;
  v.start_heap<Block>(Kind::Path, std::move(parts));
  return v;
}

Value Value::map(MapPtr m) {
  Value v;
  // As for a block: the hold is taken over, and a null pointer gives a new empty map.
  v.heap_ = m ? m.release() : new Payload<Map>();
  v.kind_ = Kind::Map;
  return v;
}

Value Value::empty_map() {
  Value v;
  v.start_heap<Map>(Kind::Map);
  return v;
}

Value Value::binary(std::vector<std::uint8_t> bytes) {
  Value v;
  v.start_heap<std::vector<std::uint8_t>>(Kind::Binary, std::move(bytes));
  return v;
}

Value Value::object(std::shared_ptr<Object> o) {
  Value v;
  v.start_heap<std::shared_ptr<Object>>(Kind::Object, std::move(o));
  return v;
}

// ---- assignment

Value& Value::move_over_heap_payload(Value& other) noexcept {
  // The payload is taken first: `other` may live inside what this value holds.
  Value moved(std::move(other));
  // In v = std::move(first element of v's own block), dropping the old block destroys `other` too.
  // By then `other` is none and `moved` has the hold, so the element's payload lives on.
  release();
  take(moved);
  return *this;
}

// Runs once the last hold is dropped. It leaves the fields as they are, so the caller must make
// the value none or be destroying it.
void Value::free_payload() const noexcept {
  // This comes before the switch because a shared text has kind String too, but its union member
  // is an address inside a chunk and not a Payload.
  if (shared_text_) {
    SharedTextChunk::free_chunk(text_bytes_);
    return;
  }
  // PayloadHeader has no virtual destructor, so each kind must delete exactly the type its
  // constructor made. The cases here must match kHeapKinds: a kind listed there but not here would
  // fall to the default and its payload would stay allocated.
  switch (kind_) {
    case Kind::String:
    case Kind::File:
      delete static_cast<Payload<std::string>*>(heap_);
      return;
    case Kind::Date:
      delete static_cast<Payload<Date>*>(heap_);
      return;
    case Kind::Tuple:
      delete static_cast<Payload<Tuple>*>(heap_);
      return;
    case Kind::Path:
    case Kind::Block:
    case Kind::Paren:
      delete static_cast<Payload<Block>*>(heap_);
      return;
    case Kind::Map:
      delete static_cast<Payload<Map>*>(heap_);
      return;
    case Kind::Binary:
      delete static_cast<Payload<std::vector<std::uint8_t>>*>(heap_);
      return;
    case Kind::Object:
      delete static_cast<Payload<std::shared_ptr<Object>>*>(heap_);
      return;
    default:
      return;
  }
}

// ---- releasing many values

// The holds of shared chunks not yet given back. A row's texts lie in a few chunks (those of
// its own texts and of the values it repeats from above), so the holds of a few chunks are
// gathered at once, and each chunk's count changes once for a run of rows.
class Value::ChunkHolds {
 public:
  ChunkHolds() = default;
  ChunkHolds(const ChunkHolds&) = delete;
  ChunkHolds& operator=(const ChunkHolds&) = delete;
  ~ChunkHolds() {
    for (Entry& entry : entries_) give_back(entry);
  }

  void add(const char* text) noexcept {
    // The header's address identifies the chunk, so different texts of one chunk meet in one
    // entry.
    PayloadHeader* header = &SharedTextChunk::header_of(text);
    for (Entry& entry : entries_) {
      if (entry.header == header) {
        ++entry.count;
        return;
      }
    }
    // A chunk not met lately takes the place of the one met least lately.
    Entry& oldest = entries_[next_];
    // The entries are replaced in turn, and a further text of a known chunk does not change the
    // turn. With four entries, chunks A, B, C and D fill them, and a fifth chunk E gives back the
    // holds of A.
    next_ = (next_ + 1) % kChunks;
    give_back(oldest);
    oldest = Entry{header, text, 1};
  }

 private:
  struct Entry {
    PayloadHeader* header = nullptr;
    // Any text of the chunk; free_chunk finds the start of the chunk from it. The gathered holds
    // keep the chunk alive although the values that had them are none already.
    const char* text = nullptr;
    std::uint32_t count = 0;
  };
  static constexpr std::size_t kChunks = 4;

  static void give_back(Entry& entry) noexcept {
    // An entry not used yet has a null header, so it must be left alone.
    if (entry.count == 0) return;
    // The last holders' drop frees the chunk, as that many single drops would.
    if (entry.header->holders.fetch_sub(entry.count, std::memory_order_acq_rel) == entry.count)
      SharedTextChunk::free_chunk(entry.text);
    entry = Entry{};
  }
  std::array<Entry, kChunks> entries_{};
  std::size_t next_ = 0;
};

void Value::release_into(ChunkHolds& holds, bool into_block) noexcept {
  if (shared_text_) {
    holds.add(text_bytes_);
    become_none();
    return;
  }
  const bool block_payload = kind_ == Kind::Block || kind_ == Kind::Paren || kind_ == Kind::Path;
  // Values without a block payload, and blocks met one level down, are released the ordinary way,
  // where the destructors of their elements drop each hold singly.
  if (!into_block || !block_payload) {
    release();
    return;
  }
  if (heap_->drop()) {
    auto* payload = static_cast<Payload<Block>*>(heap_);
    // Goes over values_ directly, so a block with a shape does not take its keys in just to be
    // destroyed. The elements are none afterwards, and deleting the payload then drops nothing
    // twice.
    for (Value& element : payload->value.values_) element.release_into(holds, false);
    delete payload;
  }
  become_none();
}

// The holds still gathered at the end are given back when `holds` goes out of scope, after the
// last value was let go.
void Value::release_all(std::span<Value> values) noexcept {
  ChunkHolds holds;
  for (Value& value : values) value.release_into(holds, true);
}

// ---- shared text chunks

char* SharedTextChunk::make(std::size_t room) {
  // Rounds header plus room up to whole units of kAlignment. With a 16-byte header, a room of
  // 300000 needs 300016 bytes and gets two units, 524288 bytes; room_of_one_unit() gives exactly
  // one.
  const std::size_t size = (kHeaderSize + room + kAlignment - 1) / kAlignment * kAlignment;
  void* chunk = ::operator new (size, std::align_val_t{kAlignment});
  // The new header starts with a count of 1, which is the caller's hold.
  new (chunk) PayloadHeader();
  return static_cast<char*>(chunk) + kHeaderSize;
}

void SharedTextChunk::free_chunk(const char* text) {
  // The header sits at the very start of the chunk, so its address is also the one to give back,
  // with the same alignment as in make().
  PayloadHeader& header = header_of(text);
  header.~PayloadHeader();
  ::operator delete (&header, std::align_val_t{kAlignment});
}

// ---- kind tests and accessors

void Value::require(Kind k, const char* what) const {
  if (kind_ != k)
    raise(library_error(ErrorId::ExpectArg,
                        {what, std::string(kind_name(k)), std::string(kind_name(kind_))}));
}

bool Value::as_logic() const {
  require(Kind::Logic, "logic");
  return logic_;
}

void Value::require_text() const {
  // A file passes as it is. Any other kind goes to require(), which raises unless it is a string,
  // so the error names "string" as the kind expected.
  if (kind_ != Kind::File) require(Kind::String, "string");
}

// Turns a shared text into one the value holds itself; a text already its own is left alone. It
// writes to a const value, so two threads must not call as_string() on the same value at the same
// time.
void Value::own_text() const {
  if (!shared_text_) return;
  // The address is saved first because heap_ and text_bytes_ share their storage. The copy must be
  // made before the drop, as the drop may free the chunk the text lies in.
  const char* text = text_bytes_;
  heap_ = new Payload<std::string>(text, text_length_);
  shared_text_ = false;
  SharedTextChunk::drop(text);
}

const std::string& Value::as_string() const {
  require_text();
  own_text();
  return heap_as<std::string>();
}

std::string& Value::as_string() {
  require_text();
  own_text();
  outgoing_text_ = false;  // the caller may change the text
  return heap_as<std::string>();
}

char32_t Value::as_char() const {
  require(Kind::Char, "char");
  return char_;
}

const Date& Value::as_date() const {
  require(Kind::Date, "date");
  return heap_as<Date>();
}

const TimeOfDay& Value::as_time() const {
  require(Kind::Time, "time");
  return time_;
}

const Tuple& Value::as_tuple() const {
  require(Kind::Tuple, "tuple");
  return heap_as<Tuple>();
}

BlockPtr Value::block_ptr() const {
  if (!is_series_of_values()) require(Kind::Block, "block");
  // BlockPtr's constructor takes a hold over without counting it, so the hold is added here: a
  // block held by one value then has a count of 2.
  heap_->hold();
  return BlockPtr(static_cast<Payload<Block>*>(heap_));
}

MapPtr Value::map_ptr() const {
  require(Kind::Map, "map");
  heap_->hold();
  return MapPtr(static_cast<Payload<Map>*>(heap_));
}

const std::vector<std::uint8_t>& Value::as_binary() const {
  require(Kind::Binary, "binary");
  return heap_as<std::vector<std::uint8_t>>();
}

std::shared_ptr<Object> Value::as_object() const {
  require(Kind::Object, "object");
  return heap_as<std::shared_ptr<Object>>();
}

Value Value::with_kind(Kind k) const {
  // Reuses the symbol pointer, so the change of kind needs no look into the symbol table.
  Value v = symbol_value(k, &symbol());
  v.new_line_ = new_line_;
  return v;
}

// ---- map

std::string Map::other_key(const Value& key) {
  // The first letter keeps the kinds apart: the string "12" becomes "s12" and the integer 12
  // becomes "i12". Strings are folded, so "Abc" and "ABC" are one key.
  if (key.is_string()) return "s" + fold_case(key.text());
  // Other keys (numbers, ...) are indexed by kind and written form of their payload.
  if (key.is_integer()) return "i" + std::to_string(key.as_integer());
  return std::string("k") + std::string(kind_name(key.kind())) + " " + write(key);
}

// Returns entries_.size() for an absent key, which callers test for. Only the folded id counts,
// not the kind, so a word and a refinement of the same spelling find the same entry.
std::size_t Map::position_of_word(std::uint32_t folded_id) const {
  if (entries_.size() <= kScanLimit) {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      const Value& k = entries_[i].key;
      if (k.has_symbol() && k.symbol().folded_id == folded_id) return i;
    }
    return entries_.size();
  }
  const auto it = word_index_.find(folded_id);
  return it == word_index_.end() ? entries_.size() : it->second;
}

std::size_t Map::position_of(const Value& key) const {
  if (key.has_symbol()) return position_of_word(key.symbol().folded_id);
  // Unlike words, other keys are indexed at every size of the map, so an empty index means that
  // there are none and the key text need not be built.
  if (other_index_.empty()) return entries_.size();
  const auto it = other_index_.find(other_key(key));
  return it == other_index_.end() ? entries_.size() : it->second;
}

const Value* Map::find(const Value& key) const {
  const std::size_t i = position_of(key);
  return i == entries_.size() ? nullptr : &entries_[i].value;
}

Value* Map::find(const Value& key) {
  const std::size_t i = position_of(key);
  return i == entries_.size() ? nullptr : &entries_[i].value;
}

const Value* Map::find(std::string_view key) const {
  if (entries_.empty()) return nullptr;
  const std::int64_t id = folded_id_of(key);
  // No interned spelling folds like the key, so no word key can match. A string key is not found
  // by this overload; that takes a Value.
  if (id < 0) return nullptr;
  const std::size_t i = position_of_word(static_cast<std::uint32_t>(id));
  return i == entries_.size() ? nullptr : &entries_[i].value;
}

Value* Map::find(std::string_view key) {
  return const_cast<Value*>(static_cast<const Map&>(*this).find(key));
}

// Returns none both for an absent key and for a key whose value is none; find() tells them apart.
// A block or map in the result is shared with the entry.
Value Map::get(const Value& key) const {
  const Value* v = find(key);
  return v ? *v : Value();
}

Value Map::get(std::string_view key) const {
  const Value* v = find(key);
  return v ? *v : Value();
}

void Map::index_entry(std::size_t position) {
  const Value& key = entries_[position].key;
  if (key.has_symbol()) {
    if (entries_.size() > kScanLimit) word_index_.emplace(key.symbol().folded_id, position);
  } else {
    other_index_.emplace(other_key(key), position);
  }
}

void Map::put(const Value& key, Value value) {
  if (const std::size_t i = position_of(key); i != entries_.size()) {
    // The entry keeps its place and its first spelling: after putting "Name" and then "name", the
    // key is still "Name".
    entries_[i].value = std::move(value);
    return;
  }
  Value stored = key;
  if (key.is_any_word() && !key.is_word()) stored = key.with_kind(Kind::Word);
  stored.set_new_line(false);
  // The vector may move its entries as it grows, so a pointer got from find() must not be used
  // after a put that adds a key.
  entries_.push_back(Entry{std::move(stored), std::move(value)});
  // The first eight entries leave no words in word_index_, so the ninth has to index them all.
  // From the tenth on, the new entry alone is indexed.
  if (entries_.size() == kScanLimit + 1) {
    reindex();  // the map outgrew the scan: index every word key from now on
  } else {
    index_entry(entries_.size() - 1);
  }
}

void Map::put(std::string_view word_key, Value value) {
  put(Value::word(word_key), std::move(value));
}

bool Map::remove(const Value& key) {
  const std::size_t i = position_of(key);
  if (i == entries_.size()) return false;
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
  // Every later entry moved down by one, so the stored positions are rebuilt. When nine entries
  // become eight, word_index_ stays empty and lookups go back to the scan.
  reindex();
  return true;
}

bool Map::remove(std::string_view key) {
  return remove(Value::word(key));
}

std::vector<Value> Map::keys() const {
  std::vector<Value> out;
  out.reserve(entries_.size());
  for (const auto& e : entries_) out.push_back(e.key);
  return out;
}

void Map::reindex() {
  word_index_.clear();
  other_index_.clear();
  for (std::size_t i = 0; i < entries_.size(); ++i) index_entry(i);
}

// ---- equality

namespace {

bool equal_impl(const Value& a, const Value& b, bool strict);

bool blocks_equal(const Block& a, const Block& b, bool strict) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!equal_impl(a.at(i), b.at(i), strict)) return false;
  return true;
}

// Compares entry by entry in insertion order, so two maps with the same pairs in another order are
// not equal.
bool maps_equal(const Map& a, const Map& b, bool strict) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto& x = a.entries()[i];
    const auto& y = b.entries()[i];
    if (!equal_impl(x.key, y.key, strict) || !equal_impl(x.value, y.value, strict)) return false;
  }
  return true;
}

// Compares two values, nested ones with the same strictness; new-line flags do not count. The
// relaxed rules that cross kinds must come before the kind test, which would otherwise reject
// them.
bool equal_impl(const Value& a, const Value& b, bool strict) {
  if (!strict) {
    if (a.is_number() && b.is_number()) {
      if (a.is_integer() && b.is_integer()) return a.as_integer() == b.as_integer();
      // An integer is widened to double here, so 1 equals 1.0. In strict mode the pair reaches the
      // kind test and differs.
      return a.as_float() == b.as_float();
    }
    // Only word, set-word, lit-word and get-word mix. A refinement or an issue must meet its own
    // kind in the switch below.
    if (a.is_any_word() && b.is_any_word()) return a.symbol().folded_id == b.symbol().folded_id;
  }
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case Kind::None:
      return true;
    case Kind::Logic:
      return a.as_logic() == b.as_logic();
    case Kind::Integer:
      return a.as_integer() == b.as_integer();
    case Kind::Float:
      return a.as_float() == b.as_float();
    case Kind::String:
    case Kind::File:
      return strict ? a.text() == b.text() : equal_ignoring_case(a.text(), b.text());
    case Kind::Word:
    case Kind::SetWord:
    case Kind::LitWord:
    case Kind::GetWord:
    case Kind::Refinement:
    case Kind::Issue:
      return strict ? a.symbol().id == b.symbol().id : a.symbol().folded_id == b.symbol().folded_id;
    case Kind::Char:
      return a.as_char() == b.as_char();
    case Kind::Date:
      // Compares the fields, so one instant written in two time zones counts as two different
      // dates.
      return a.as_date() == b.as_date();
    case Kind::Time:
      return a.as_time() == b.as_time();
    case Kind::Tuple:
      return a.as_tuple() == b.as_tuple();
    case Kind::Path:
    case Kind::Block:
    case Kind::Paren:
      return blocks_equal(a.as_block(), b.as_block(), strict);
    case Kind::Map:
      return maps_equal(a.as_map(), b.as_map(), strict);
    case Kind::Binary:
      return a.as_binary() == b.as_binary();
    case Kind::Object:
      // Compares the pointers: two objects are equal only when they are the same object.
      return a.as_object() == b.as_object();
  }
  return false;
}

}  // namespace

bool equal(const Value& a, const Value& b) {
  return equal_impl(a, b, false);
}
bool strict_equal(const Value& a, const Value& b) {
  return equal_impl(a, b, true);
}

// ---- copies

Value copy(const Value& v) {
  if (v.is_block()) {
    // A block with a shape stays one: the copy shares its keys.
    Value fresh = Value::block(BlockPtr::make(v.as_block()));
    fresh.set_new_line(v.new_line());
    return fresh;
  }
  if (v.is_series_of_values()) {
    Value fresh = Value::block(v.as_block().values());
    if (v.is(Kind::Paren)) fresh = Value::paren(v.as_block().values());
    if (v.is(Kind::Path)) fresh = Value::path(v.as_block().values());
    fresh.set_new_line(v.new_line());
    return fresh;
  }
  if (v.is_map()) {
    // The entries are copied along with both indexes, whose positions hold in the copy as well.
    // Nested blocks and maps stay shared.
    auto m = MapPtr::make(v.as_map());
    Value out = Value::map(std::move(m));
    out.set_new_line(v.new_line());
    return out;
  }
  // A shared text is never changed in place, so a copy may share it too.
  if ((v.is_string() || v.is(Kind::File)) && !v.has_shared_text()) {
    // Plain assignment would only share the payload, and a change through as_string() would then
    // show in both values, so a new string is made.
    Value out = v.is_string() ? Value::string(v.as_string()) : Value::file(v.as_string());
    out.set_new_line(v.new_line());
    return out;
  }
  // The remaining kinds either lie in the value itself or have a payload that the accessors do not
  // let a caller replace, so sharing it is enough. An object stays the same object.
  return v;
}

Value deep_copy(const Value& v) {
  if (v.is_block() && v.as_block().has_shape()) {
    const Block& block = v.as_block();
    std::vector<Value> pair_values;
    pair_values.reserve(block.size() / 2);
    // The values are the elements at odd positions: a block of 6 elements gives those at 1, 3 and
    // 5. at() reads them without making the source take its keys in, and the copy shares the
    // shape.
    for (std::size_t i = 1; i < block.size(); i += 2) pair_values.push_back(deep_copy(block.at(i)));
    Value out = Value::block(BlockPtr::make(block.shape(), std::move(pair_values)));
    out.set_new_line(v.new_line());
    return out;
  }
  if (v.is_series_of_values()) {
    std::vector<Value> values;
    values.reserve(v.as_block().size());
    for (const auto& e : v.as_block().values()) values.push_back(deep_copy(e));
    Value out = v.is(Kind::Paren)  ? Value::paren(std::move(values))
                : v.is(Kind::Path) ? Value::path(std::move(values))
                                   : Value::block(std::move(values));
    out.set_new_line(v.new_line());
    return out;
  }
  if (v.is_map()) {
    auto m = MapPtr::make();
    // Adding the entries one by one also builds the new map's indexes. The keys are not copied
    // deeply, only the values.
    for (const auto& e : v.as_map().entries()) m->put(e.key, deep_copy(e.value));
    Value out = Value::map(std::move(m));
    out.set_new_line(v.new_line());
    return out;
  }
  return copy(v);
}

// Kind, flags and text length, then the inline payload or one pointer: documents hold millions
// of values, so their size is kept in check here.
static_assert(sizeof(Value) <= 16, "a value should stay within 16 bytes");

}  // namespace lorvane
