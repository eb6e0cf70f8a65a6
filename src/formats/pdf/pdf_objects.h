#pragma once

// As much of PDF's syntax as a document of one image needs. Objects render themselves as text, and
// a container takes a value's text when it is added.

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>

namespace QUOR::Impl {

// An object that is written where it is used.
struct PdfValue {
  std::string text;
};

// Also for any other token that is written as it stands.
inline PdfValue PdfNameObj(std::string text) { return {std::move(text)}; }
inline PdfValue PdfNumericIntegerObj(uint64_t value) { return {std::to_string(value)}; }
// Not negative. It is cut off after one decimal.
PdfValue PdfNumericRealObj(float value);
PdfValue PdfArrayObj(std::initializer_list<PdfValue> items);

// Its entries are written in the order of their keys.
class PdfDict {
 public:
  using Entries = std::map<std::string, PdfValue>;

  PdfDict(std::initializer_list<Entries::value_type> entries) : entries_(entries) {}

  // A key that is already there keeps its value.
  void Add(std::string key, PdfValue value) { entries_.emplace(std::move(key), std::move(value)); }
  std::string Serialize() const;

 private:
  Entries entries_;
};

// An object that stands by itself in the file, and is referred to by its number.
struct PdfObject {
  PdfValue MakeReference() const { return {std::to_string(number) + " 0 R"}; }
  std::string ObjectHeader() const { return std::to_string(number) + " 0 obj\r\n"; }
  static std::string ObjectFooter() { return "endobj\r\n"; }

  uint32_t number;
};

// The text on either side of a stream's data.
struct PdfStream : PdfObject {
  std::string Opening(const PdfDict& dictionary) const {
    return ObjectHeader() + dictionary.Serialize() + "stream\r\n";
  }
  static std::string Closing() { return "\r\nendstream\n" + ObjectFooter(); }
};

}  // namespace QUOR::Impl
