#pragma once

#include <cstdint>

// The base of every codec and itself the plain copy codec ("7bit", "8bit", "binary" and every
// name the tables do not know). Only the decoding direction is built.
//
// Calling order: create (usually through CreateTransferCodec or CreateFieldCodec), SetInput
// once, OutputSize to size the buffer, WriteOutput once. The input bytes are not owned and must
// outlive the codec's use. A decoder never writes more than the capacity it is given, and
// OutputSize is an upper bound of what WriteOutput writes, so a buffer of that size always
// holds the whole output.
class CMimeCodeBase {
public:
    CMimeCodeBase() = default;
    CMimeCodeBase(const CMimeCodeBase&) = delete;
    CMimeCodeBase& operator=(const CMimeCodeBase&) = delete;
    virtual ~CMimeCodeBase() = default;

    void SetInput(const char* input, int64_t inputLength) {
        m_input = input;
        m_inputLength = inputLength < 0 ? 0 : inputLength;
    }
    [[nodiscard]] int64_t OutputSize() const { return DecodedSize(); }
    // Bytes written to buffer, at most capacity.
    int64_t WriteOutput(char* buffer, int64_t capacity) { return DecodeTo(buffer, capacity); }

protected:
    // An upper bound of the decoded output. Plain copy: the input length.
    [[nodiscard]] virtual int64_t DecodedSize() const { return m_inputLength; }
    // Plain copy of min(capacity, inputLength) bytes.
    virtual int64_t DecodeTo(char* buffer, int64_t capacity);

    const char* m_input = nullptr;
    int64_t m_inputLength = 0;
};
