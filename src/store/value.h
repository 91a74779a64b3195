// The value tree: the in-memory form of every document, template, rule set, job and
// configuration. A Value is a small tagged value (kind, payload, new-line flag). Blocks and maps
// have reference semantics as in the notation: copying a Value that holds a block shares the
// block; deep_copy() copies it. Words are interned with their case-folded spelling, so word
// equality is a pointer compare. A string holds its own text, or a text that lies in a chunk
// shared by many strings (the arena of a parsed document, see text_arena.h); text() reads both.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace lorvane {

enum class Kind : std::uint8_t {
  None,
  Logic,
  Integer,
  Float,
  String,
  // Word .. Issue stay together and in this order: has_symbol and is_any_word test ranges.
  Word,
  SetWord,
  LitWord,
  GetWord,
  Refinement,
  Issue,
  Char,
  File,
  Date,
  Tuple,
  Time,  // a time of day, used at the database boundary
  Path,
  Block,
  Paren,
  Map,
  Binary,  // raw bytes, used at the database boundary
  Object,  // a record or handle owned by a library (the ODBC records and ports)
};

// The written name of a kind, as in "block!" without the "!" ("block", "set-word", ...).
std::string_view kind_name(Kind kind);

// An interned spelling. `folded` is the Unicode case folding of `spelling`; two symbols with the
// same folded text share one `folded_id`.
struct Symbol {
  std::string spelling;
  std::string folded;
  std::uint32_t id;         // unique per spelling
  std::uint32_t folded_id;  // shared by spellings that differ only in letter case
};

// Interns a spelling. The returned pointer stays valid for the life of the process.
const Symbol* intern(std::string_view spelling);
// The folded id a spelling has or would have, or -1 when no interned spelling folds like it
// (then no word with that spelling exists, and no map holds it as a key). Interns nothing.
std::int64_t folded_id_of(std::string_view spelling);

// Unicode case folding with an ASCII fast path.
std::string fold_case(std::string_view text);
// The same into `out`; false when the text is not valid UTF-8 (then only its ASCII letters are
// folded). Folding is per character, so a text of valid pieces folds as its pieces do.
bool fold_case_checked(std::string_view text, std::string& out);
bool equal_ignoring_case(std::string_view a, std::string_view b);
// Lower-cases ASCII letters only, so byte positions found in the result hold in the original.
std::string ascii_lowercase(std::string_view text);

struct Date {
  std::int32_t year = 1;
  std::uint8_t month = 1;  // 1..12
  std::uint8_t day = 1;    // 1..31
  bool has_time = false;
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;
  std::uint8_t second = 0;
  std::int32_t nanosecond = 0;
  bool has_zone = false;
  std::int16_t zone_minutes = 0;  // offset from UTC
  friend bool operator==(const Date&, const Date&) = default;
};

struct TimeOfDay {
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;
  std::uint8_t second = 0;
  std::int32_t nanosecond = 0;
  friend bool operator==(const TimeOfDay&, const TimeOfDay&) = default;
};

struct Tuple {
  std::array<std::uint8_t, 10> parts{};
  std::uint8_t size = 3;  // 3..10
  friend bool operator==(const Tuple&, const Tuple&) = default;
};

// A value owned by a library outside the store (a database record or port). It knows how to
// present itself; the value tree only carries it.
class Object {
 public:
  virtual ~Object() = default;
  virtual std::string type_name() const = 0;
  virtual std::string form() const { return type_name(); }
};

class Block;
class Map;

// The heap payload of a value starts with the count of its holders: the values and pointers
// that share it. One count in the payload instead of a shared pointer's control block keeps a
// value at 16 bytes and a payload in one allocation.
struct PayloadHeader {
  std::atomic<std::uint32_t> holders{1};

  void hold() { holders.fetch_add(1, std::memory_order_relaxed); }
  // True when this was the last holder: then the caller frees the payload.
  bool drop() {
    // A sole holder changes the count with no read-modify-write: nothing else holds the
    // payload to change it meanwhile (that costs a value let go of on another thread).
    if (holders.load(std::memory_order_acquire) == 1) return true;
    return holders.fetch_sub(1, std::memory_order_acq_rel) == 1;
  }
};

template <typename T>
struct Payload : PayloadHeader {
  template <typename... Args>
  explicit Payload(Args&&... args) : value(std::forward<Args>(args)...) {}
  T value;
};

// A counted pointer to the Block or Map of a value, sharing it with the values that hold it.
template <typename T>
class SharedPayload {
 public:
  SharedPayload() noexcept = default;
  SharedPayload(const SharedPayload& other) noexcept : cell_(other.cell_) {
    if (cell_) cell_->hold();
  }
  SharedPayload(SharedPayload&& other) noexcept : cell_(std::exchange(other.cell_, nullptr)) {}
  SharedPayload& operator=(SharedPayload other) noexcept {
    std::swap(cell_, other.cell_);
    return *this;
  }
  ~SharedPayload() {
    if (cell_ && cell_->drop()) delete cell_;
  }
  template <typename... Args>
  static SharedPayload make(Args&&... args) {
    return SharedPayload(new Payload<T>(std::forward<Args>(args)...));
  }

  T* get() const noexcept { return cell_ ? &cell_->value : nullptr; }
  T& operator*() const noexcept { return cell_->value; }
  T* operator->() const noexcept { return &cell_->value; }
  explicit operator bool() const noexcept { return cell_ != nullptr; }
  friend bool operator==(const SharedPayload& a, const SharedPayload& b) noexcept {
    return a.cell_ == b.cell_;
  }

 private:
  friend class Value;
  explicit SharedPayload(Payload<T>* cell) noexcept : cell_(cell) {}
  // The payload, given up without a change of its count.
  Payload<T>* release() noexcept { return std::exchange(cell_, nullptr); }
  Payload<T>* cell_ = nullptr;
};

using BlockPtr = SharedPayload<Block>;
using MapPtr = SharedPayload<Map>;

// Room for the texts of many string values, which share it instead of holding a copy each (the
// arena of a parsed document, text_arena.h). A chunk is aligned to kAlignment and starts with
// the count of its holders, so a value finds the chunk of its text from the text's address: a
// text must start within the first kAlignment bytes of its chunk.
class SharedTextChunk {
 public:
  static constexpr std::size_t kAlignment = std::size_t{256} * 1024;
  // The room of a new chunk of at least `room` bytes (`room` + the header, rounded up to
  // kAlignment), held once by the caller.
  static char* make(std::size_t room);
  // The room of a chunk of kAlignment bytes.
  static constexpr std::size_t room_of_one_unit() { return kAlignment - kHeaderSize; }
  static PayloadHeader& header_of(const char* text) {
    return *reinterpret_cast<PayloadHeader*>(reinterpret_cast<std::uintptr_t>(text) &
                                             ~std::uintptr_t{kAlignment - 1});
  }
  // Drops one hold of the chunk of `text`; the last frees it.
  static void drop(const char* text) {
    if (header_of(text).drop()) free_chunk(text);
  }
  // Frees the chunk of `text`, whose last hold was dropped.
  static void free_chunk(const char* text);

 private:
  static constexpr std::size_t kHeaderSize = alignof(std::max_align_t);
};

class Value {
 public:
  Value() noexcept {}  // none (user-provided, so a const Value needs no initialiser)
  Value(const Value& other) { copy_from(other); }
  Value(Value&& other) noexcept { take(other); }
  Value& operator=(const Value& other) {
    if (this == &other) return *this;
    if (!on_heap(kind_)) {
      copy_from(other);
    } else {
      // The copy is taken first: `other` may live inside what this value holds.
      Value copied(other);
      release();
      take(copied);
    }
    return *this;
  }
  Value& operator=(Value&& other) noexcept {
    if (this == &other) return *this;
    // Over a value without a heap payload (a scalar, or one moved from, as when a series
    // shifts its values) the move is a plain take, small enough to inline.
    if (on_heap(kind_)) [[unlikely]]
      return move_over_heap_payload(other);
    take(other);
    return *this;
  }
  ~Value() {
    if (on_heap(kind_)) drop_payload();
  }
  // Drops every value of `values` (each becomes none), and the elements of the blocks among
  // them that this frees. Values whose texts lie in one shared chunk give their holds back
  // together, one count per run of them: threads letting go of the rows of one document then
  // do not meet at a chunk's count for every value.
  static void release_all(std::span<Value> values) noexcept;

  // Constructors by kind.
  static Value none() { return Value(); }
  static Value logic(bool b);
  static Value integer(std::int32_t i);
  static Value number(double d);  // a float
  static Value string(std::string s);
  // A string whose text lies in a SharedTextChunk (the value holds the chunk). The text is never
  // changed through the value: as_string() first gives the value a copy of its own.
  static Value shared_text(std::string_view text);
  static Value word(std::string_view spelling) { return symbol_value(Kind::Word, spelling); }
  static Value set_word(std::string_view spelling) { return symbol_value(Kind::SetWord, spelling); }
  static Value lit_word(std::string_view spelling) { return symbol_value(Kind::LitWord, spelling); }
  static Value get_word(std::string_view spelling) { return symbol_value(Kind::GetWord, spelling); }
  static Value refinement(std::string_view spelling) {
    return symbol_value(Kind::Refinement, spelling);
  }
  static Value issue(std::string_view spelling) { return symbol_value(Kind::Issue, spelling); }
  static Value symbol_value(Kind kind, std::string_view spelling);
  static Value symbol_value(Kind kind, const Symbol* symbol);
  static Value character(char32_t c);
  static Value file(std::string path);
  static Value date(const Date& d);
  static Value time(const TimeOfDay& t);
  static Value tuple(const Tuple& t);
  static Value block(BlockPtr b);
  static Value block(std::vector<Value> values);
  static Value empty_block() { return block(std::vector<Value>{}); }
  static Value paren(std::vector<Value> values);
  static Value path(std::vector<Value> parts);
  static Value map(MapPtr m);
  static Value empty_map();
  static Value binary(std::vector<std::uint8_t> bytes);
  static Value object(std::shared_ptr<Object> o);

  Kind kind() const { return kind_; }
  bool is(Kind k) const { return kind_ == k; }
  bool is_none() const { return kind_ == Kind::None; }
  bool is_logic() const { return kind_ == Kind::Logic; }
  bool is_integer() const { return kind_ == Kind::Integer; }
  bool is_float() const { return kind_ == Kind::Float; }
  bool is_number() const { return kind_ == Kind::Integer || kind_ == Kind::Float; }
  bool is_string() const { return kind_ == Kind::String; }
  bool is_word() const { return kind_ == Kind::Word; }
  bool is_set_word() const { return kind_ == Kind::SetWord; }
  // word, set-word, lit-word, get-word, refinement, issue: anything that carries a Symbol.
  bool has_symbol() const { return kind_ >= Kind::Word && kind_ <= Kind::Issue; }
  // word, set-word, lit-word, get-word: the kinds that compare equal to each other.
  bool is_any_word() const { return kind_ >= Kind::Word && kind_ <= Kind::GetWord; }
  bool is_block() const { return kind_ == Kind::Block; }
  // block, paren and path: the kinds whose payload is a Block.
  bool is_series_of_values() const {
    return kind_ == Kind::Block || kind_ == Kind::Paren || kind_ == Kind::Path;
  }
  bool is_map() const { return kind_ == Kind::Map; }
  // A "logic true" test as used by conditions: logic true only.
  bool is_true() const { return kind_ == Kind::Logic && logic_; }

  // Accessors; each requires the matching kind (checked, throws lorvane::Error otherwise).
  bool as_logic() const;
  // The accessors the fill and the output call per value are inline; a wrong kind goes to the
  // checked path out of line.
  std::int32_t as_integer() const {
    if (kind_ != Kind::Integer) [[unlikely]]
      require(Kind::Integer, "integer");
    return integer_;
  }
  double as_float() const {  // integer or float
    if (kind_ == Kind::Integer) return integer_;
    if (kind_ != Kind::Float) [[unlikely]]
      require(Kind::Float, "float");
    return float_;
  }
  // The text of a string or file, in either form; no copy.
  std::string_view text() const {
    if (kind_ != Kind::String) [[unlikely]]
      require_text();
    if (shared_text_) return {text_bytes_, text_length_};
    return heap_as<std::string>();
  }
  // The same as a std::string. A string whose text lies in shared memory becomes one holding
  // its own copy first (that is why it may change a const value: only its form, never its
  // text). Prefer text() where a view serves.
  const std::string& as_string() const;  // string or file
  std::string& as_string();
  // Whether the text lies in memory shared with other values (made by shared_text).
  bool has_shared_text() const { return shared_text_; }
  // Whether the text was found to need no mending before it leaves the program (see
  // output/outgoing_text.h): a property of the text, so copies keep it and a change of the text
  // through as_string() drops it.
  bool known_outgoing_text() const { return outgoing_text_; }
  void note_outgoing_text() const { outgoing_text_ = true; }
  const Symbol& symbol() const {
    if (!has_symbol()) require(Kind::Word, "word");
    return *symbol_;
  }
  const std::string& spelling() const { return symbol().spelling; }
  char32_t as_char() const;
  const Date& as_date() const;
  const TimeOfDay& as_time() const;
  const Tuple& as_tuple() const;
  Block& as_block() const {  // block, paren or path
    if (!is_series_of_values()) [[unlikely]]
      require(Kind::Block, "block");
    return heap_as<Block>();
  }
  BlockPtr block_ptr() const;
  // Whether this value is the only holder of its block or map (no other value shares it).
  bool holds_alone() const {
    return on_heap(kind_) && !shared_text_ && heap_->holders.load(std::memory_order_acquire) == 1;
  }
  Map& as_map() const {
    if (kind_ != Kind::Map) [[unlikely]]
      require(Kind::Map, "map");
    return heap_as<Map>();
  }
  MapPtr map_ptr() const;
  const std::vector<std::uint8_t>& as_binary() const;
  std::shared_ptr<Object> as_object() const;

  // The same value with another word kind (word <-> set-word ...); requires has_symbol().
  Value with_kind(Kind k) const;

  bool new_line() const { return new_line_; }
  void set_new_line(bool on) { new_line_ = on; }
  Value& with_new_line(bool on = true) {
    new_line_ = on;
    return *this;
  }

 private:
  Kind kind_ = Kind::None;
  bool new_line_ = false;
  // A string whose text lies in a SharedTextChunk: text_bytes_ points at its first byte and
  // text_length_ holds its length.
  mutable bool shared_text_ = false;
  mutable bool outgoing_text_ = false;  // see known_outgoing_text()
  std::uint32_t text_length_ = 0;
  // The payload: inline for the small kinds, else a pointer to a counted payload whose type the
  // kind tells (see on_heap): the text of a string or file (std::string, or the first byte of a
  // shared text), the Block of a block/paren/path, a Map, bytes, an Object, a Date or a Tuple.
  // Eight bytes of payload keep a value at 16 bytes; documents hold millions. The pointers are
  // mutable so that as_string() can give a shared text a copy of its own.
  union {
    std::uint64_t raw_ = 0;  // the whole payload, for copies
    bool logic_;
    std::int32_t integer_;
    double float_;
    char32_t char_;
    const Symbol* symbol_;
    TimeOfDay time_;
    mutable PayloadHeader* heap_;
    mutable const char* text_bytes_;
  };

  // The kinds whose value holds a counted heap payload, one bit per kind: tested with a shift,
  // as every copy and every release of a value asks.
  static constexpr std::uint32_t kHeapKinds =
      (1u << static_cast<unsigned>(Kind::String)) | (1u << static_cast<unsigned>(Kind::File)) |
      (1u << static_cast<unsigned>(Kind::Date)) | (1u << static_cast<unsigned>(Kind::Tuple)) |
      (1u << static_cast<unsigned>(Kind::Path)) | (1u << static_cast<unsigned>(Kind::Block)) |
      (1u << static_cast<unsigned>(Kind::Paren)) | (1u << static_cast<unsigned>(Kind::Map)) |
      (1u << static_cast<unsigned>(Kind::Binary)) | (1u << static_cast<unsigned>(Kind::Object));
  static_assert(static_cast<unsigned>(Kind::Object) < 32, "a kind is a bit of kHeapKinds");
  static constexpr bool on_heap(Kind k) {
    return ((kHeapKinds >> static_cast<unsigned>(k)) & 1u) != 0;
  }
  // Makes the payload of a value that holds none yet, and sets the kind.
  template <typename T, typename... Args>
  void start_heap(Kind kind, Args&&... args) {
    heap_ = new Payload<T>(std::forward<Args>(args)...);
    kind_ = kind;
  }
  // The count of the holders of the heap payload.
  PayloadHeader& payload_header() const {
    return shared_text_ ? SharedTextChunk::header_of(text_bytes_) : *heap_;
  }
  // Copies `other` into this value, which holds no payload.
  void copy_from(const Value& other) {
    raw_ = other.raw_;
    copy_flags(other);
    if (on_heap(kind_)) payload_header().hold();
  }
  // Moves `other` into this value, which holds no payload; `other` becomes none.
  void take(Value& other) noexcept {
    raw_ = other.raw_;
    copy_flags(other);
    other.become_none();
  }
  void copy_flags(const Value& other) noexcept {
    kind_ = other.kind_;
    new_line_ = other.new_line_;
    shared_text_ = other.shared_text_;
    outgoing_text_ = other.outgoing_text_;
    text_length_ = other.text_length_;
  }
  // Drops the payload; the value becomes none (its new-line flag stays).
  void release() noexcept {
    if (on_heap(kind_)) drop_payload();
    become_none();
  }
  // The value becomes none without dropping its payload, which was moved on; its new-line flag
  // stays.
  void become_none() noexcept {
    kind_ = Kind::None;
    shared_text_ = false;
    outgoing_text_ = false;
    text_length_ = 0;
    raw_ = 0;
  }
  // Drops this value's hold of its heap payload; the last holder frees it.
  void drop_payload() const noexcept {
    if (payload_header().drop()) free_payload();
  }
  void free_payload() const noexcept;

  template <typename T>
  T& heap_as() const {
    return static_cast<Payload<T>*>(heap_)->value;
  }

  // operator=(Value&&) over a value that holds a heap payload.
  Value& move_over_heap_payload(Value& other) noexcept;

  class ChunkHolds;
  // release(), with a shared text's hold given to `holds` to drop with the run it is part of;
  // a block freed by it gives its own elements' holds there too (one level deep).
  void release_into(ChunkHolds& holds, bool into_block) noexcept;

  void require(Kind k, const char* what) const;
  void require_text() const;
  void own_text() const;
};

class BlockShape;
using ShapePtr = SharedPayload<BlockShape>;

// The keys that many blocks of pairs share in the same order: the instances of one node of a
// document, or the lists of one node's instances. A block with a shape holds only its pairs'
// values, half of its elements.
class BlockShape {
 public:
  explicit BlockShape(std::vector<Value> keys, int appended = 0)
      : keys_(std::move(keys)), appended_(appended) {}
  // The shape of pairs that all have `key`, however many (a list of one node's instances). It
  // never changes, so one per key serves every such list of a thread.
  static ShapePtr uniform(const Value& key);
  bool is_uniform() const { return pair_mask_ == 0; }
  // The key of pair p (0-based).
  const Value& key_at(std::size_t p) const { return keys_[p & pair_mask_]; }
  // The shape with `key` after these keys, or with the keys of `pairs` (key, value, key, value
  // ...) before them; each made once and then found again, so blocks that grew alike keep
  // sharing one shape. Null when a key cannot be shared, or past kMostAppended appended keys:
  // such a block keeps its keys itself.
  ShapePtr with_key_appended(const Value& key) const;
  ShapePtr with_keys_first(const std::vector<Value>& pairs) const;
  // Whether a key can be shared: one that carries a symbol (compared by identity).
  static bool shareable(const Value& key) { return key.has_symbol(); }

 private:
  struct Successor {
    std::vector<Value> keys;  // what was appended (one key) or put first
    bool appended;
    ShapePtr shape;
  };
  // A block that keeps growing by pairs of other keys keeps its keys itself: each step would be
  // a shape of its own. Past this many appended keys, with_key_appended says no.
  static constexpr int kMostAppended = 4;
  std::vector<Value> keys_;
  int appended_ = 0;                         // keys appended since the shape a block was made with
  std::size_t pair_mask_ = ~std::size_t{0};  // 0 in a uniform shape: every pair has keys_[0]
  // Made and used by one parse on one thread; a uniform shape has none, so a thread's lists
  // may share it.
  mutable std::vector<Successor> successors_;
};

// An ordered sequence of values. Positions in the operations below are 1-based, as in the
// notation; the vector itself is 0-based. A block made from a shape keeps its keys there until
// its elements are asked for as a vector (values()); the element and pair operations below
// work on either form without changing it.
class Block {
 public:
  Block() = default;
  explicit Block(std::vector<Value> v) : values_(std::move(v)) {}
  // Pairs whose keys are the shape's and whose values are `pair_values`, one per key.
  Block(ShapePtr shape, std::vector<Value> pair_values)
      : values_(std::move(pair_values)), shape_(std::move(shape)) {}

  // The elements as a vector; a block with a shape first takes its keys in (for good).
  std::vector<Value>& values() {
    if (shape_) [[unlikely]]
      take_keys_in();
    return values_;
  }
  const std::vector<Value>& values() const {
    if (shape_) [[unlikely]]
      take_keys_in();
    return values_;
  }
  std::size_t size() const { return shape_ ? 2 * values_.size() : values_.size(); }
  bool empty() const { return values_.empty(); }
  void push_back(Value v) { values().push_back(std::move(v)); }

  bool has_shape() const { return static_cast<bool>(shape_); }
  const ShapePtr& shape() const { return shape_; }
  // Element i (0-based, < size()), in either form.
  const Value& at(std::size_t i) const {
    if (!shape_) return values_[i];
    return (i & 1) ? values_[i >> 1] : shape_->key_at(i >> 1);
  }
  // The value of the pair whose key is element i (i even, i + 1 < size()), to change in place.
  Value& value_after(std::size_t i) { return shape_ ? values_[i >> 1] : values_[i + 1]; }
  // Appends the pair (key, value).
  void push_pair(Value key, Value value);
  // Puts pairs (key, value, key, value ...) before the first element, moving them out of
  // `pairs`. The block grows by exactly what it takes.
  void insert_pairs_first(std::vector<Value>& pairs);
  // Drops every element and the shape.
  void clear_all() {
    std::vector<Value>().swap(values_);
    shape_ = ShapePtr();
  }

 private:
  friend class Value;  // release_all lets go of the elements in either form
  void take_keys_in() const;
  mutable std::vector<Value> values_;
  mutable ShapePtr shape_;
};

// Unique keys (words, kept as words, or strings) in insertion order, indexed by folded spelling.
class Map {
 public:
  struct Entry {
    Value key;
    Value value;
  };

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const std::vector<Entry>& entries() const { return entries_; }
  std::vector<Entry>& entries() { return entries_; }

  bool contains(const Value& key) const { return find(key) != nullptr; }
  bool contains(std::string_view key) const { return find(key) != nullptr; }
  // The value of a key, or nullptr.
  const Value* find(const Value& key) const;
  Value* find(const Value& key);
  const Value* find(std::string_view key) const;  // a word key by spelling
  Value* find(std::string_view key);
  // Lookup: the value or none.
  Value get(const Value& key) const;
  Value get(std::string_view key) const;
  // Assign: adds the key at the end, or replaces the value in place. Set-word, lit-word and
  // get-word keys are stored as words.
  void put(const Value& key, Value value);
  void put(std::string_view word_key, Value value);
  bool remove(const Value& key);
  bool remove(std::string_view key);
  // Keys in order, each as a word (or string).
  std::vector<Value> keys() const;

 private:
  // Word keys (any kind with a symbol) are found by the symbol's folded id: by a scan while the
  // map is small, through word_index_ once it holds more than kScanLimit entries. Other keys
  // (strings, numbers, ...) by their kind and folded text in other_index_.
  static constexpr std::size_t kScanLimit = 8;
  std::vector<Entry> entries_;
  std::unordered_map<std::uint32_t, std::size_t> word_index_;
  std::unordered_map<std::string, std::size_t> other_index_;
  static std::string other_key(const Value& key);
  std::size_t position_of_word(std::uint32_t folded_id) const;  // size() when absent
  std::size_t position_of(const Value& key) const;
  void index_entry(std::size_t position);
  void reindex();
};

// Calls visit(key, value) for every entry of a map, or for every key/value pair of a block, in
// order; other values have no members. Blocks and maps are shared, so a visitor may change the
// values in place.
template <typename Visit>
void for_each_member(const Value& container, Visit&& visit) {
  if (container.is_map()) {
    for (Map::Entry& entry : container.as_map().entries())
      visit(std::as_const(entry.key), entry.value);
    return;
  }
  if (!container.is_block()) return;
  Block& block = container.as_block();
  for (std::size_t i = 0; i + 1 < block.size(); i += 2) visit(block.at(i), block.value_after(i));
}

// Relaxed equality: strings and words compare without regard to letter case, the word kinds
// compare equal to each other, integers and floats by numeric value, blocks element-wise.
bool equal(const Value& a, const Value& b);
// Strict equality: respects letter case and kind.
bool strict_equal(const Value& a, const Value& b);

// A copy of the value: a new block or map whose nested blocks and maps are shared.
Value copy(const Value& v);
// A copy of the value and of every block and map nested in it.
Value deep_copy(const Value& v);

// Hashing of texts that lets a string_view find a std::string key without a copy (tables keyed
// by text pass it with std::equal_to<>).
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

}  // namespace lorvane
