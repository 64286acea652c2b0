// CBase64: a Base64 codec for plain memory buffers with int lengths.
//
// The encoder writes RFC 4648 Base64 with "=" padding. The decoder is lenient
// in its own way (not the way of the password texts): it skips every
// character outside the alphabet, "=" included, wherever it stands.
//
// The static functions allocate nothing and write into the caller's buffer.
// The object owns one result block, taken with realloc and released with
// free; Encode and Decode resize it (one realloc each) and hand it back as a
// borrowed pointer, valid until the next Encode or Decode or the object's
// end. An object serves one thread at a time.
//
// Choices at the edges of the contract:
// - A length above MaxEncodableLength (whose encoded length would not fit in
//   an int) is refused by EncodeTo and Encode before any buffer is touched;
//   EncodedLength gives -1 for it.
// - Encode and Decode refuse a negative length before m_buffer is touched,
//   with the text/data pointer null and the length 0.
// - Encode and Decode refuse null out-parameters, writing nothing.
// - Encode and Decode refuse input that lies in the object's own block (an
//   earlier result), like a negative length: resizing would move it.
#pragma once

#include <climits>
#include <cstddef>

namespace zeltcrypt {

class CBase64 {
public:
    static constexpr int MaxEncodableLength = INT_MAX / 4 * 3;

    // ((n + 2) / 3) * 4: the length of the Base64 text of n bytes; 0 for
    // n <= 0, -1 for n above MaxEncodableLength.
    static int EncodedLength(int n);

    // Writes the EncodedLength(length) characters of the text of data into
    // text, with no terminating zero. False, with nothing written, for a null
    // argument, a length too long to encode, or *capacity below the length.
    static bool EncodeTo(const unsigned char* data, int length, char* text, const int* capacity);

    // The 6-bit value of character c, or -1 when c is not in the alphabet.
    static int CharValue(int c);

    // Decodes length characters into data, skipping non-alphabet characters,
    // and stores the number of bytes written, floor(3v/4) for v alphabet
    // characters (length bytes always suffice), in *decodedLength. False,
    // with nothing written, for a null argument.
    static bool DecodeTo(const char* text, int length, unsigned char* data, int* decodedLength);

    CBase64() = default;
    virtual ~CBase64();
    CBase64(const CBase64&) = delete;
    CBase64& operator=(const CBase64&) = delete;

    // Encodes into the object's block; *text is the zero-terminated text of
    // *textLength characters.
    bool Encode(const unsigned char* data, int length, char** text, int* textLength);

    // Decodes into the object's block; *data holds *dataLength bytes, with no
    // terminating zero.
    bool Decode(const char* text, int length, unsigned char** data, int* dataLength);

private:
    bool InOwnBlock(const void* input) const;
    void* Resize(size_t size);

    void* m_buffer = nullptr;
    size_t m_size = 0;  // size of m_buffer's block, to recognise input inside it
};

}  // namespace zeltcrypt
