/*
 * Buffers text in memory and passes it to an AtomicFileWriter piece by piece, setting aside the
 * pieces whose write failed so that the full text can still be put together.
 */
#include "output/text_sink.h"

namespace lorvane {

TextSink::TextSink(const std::filesystem::path& file, bool sync_parent)
    : file_(std::make_unique<AtomicFileWriter>(file, false, sync_parent)) {}

void TextSink::flush() {
  if (!buffer_.empty()) put_buffer();
}

void TextSink::put_buffer() {
  if (file_->write(buffer_)) {
    in_file_ += buffer_.size();
  } else {
    kept_ += buffer_;
  }
  buffer_.clear();
}

MaybeError TextSink::finish() {
  if (!file_) return std::nullopt;
  flush();
  return file_->commit();
}

bool TextSink::write_out() {
  if (!file_) return true;
  put_buffer();  // even an empty text: the temporary file is made here
  return !file_->failed();
}

std::optional<std::string> TextSink::recovered_text() const {
  if (!file_) return buffer_;
  // Reading back only in_file_ bytes leaves out a partly written piece, which kept_ already holds
  // whole.
  auto text = file_->read_back(in_file_);
  if (!text) return std::nullopt;
  *text += kept_;
  *text += buffer_;
  return text;
}

}  // namespace lorvane
