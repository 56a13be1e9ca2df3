#pragma once

#include <cstddef>
#include <memory>
#include <new>

// A heap buffer whose data() is aligned to the page size, with `headroom` writable bytes in
// front of it. Reads into page-aligned memory are markedly faster on this kernel; the headroom
// keeps carried-over bytes of the previous read directly before the new ones.
class CAlignedBuffer {
public:
    static constexpr size_t kAlignment = 4096;

    CAlignedBuffer(size_t size, size_t headroom = 0)
        : m_headroom(RoundUp(headroom)),
          m_size(size),
          // Aligned operator new rather than aligned_alloc, which Windows' C library lacks.
          m_block(static_cast<std::byte*>(::operator new (
              RoundUp(m_headroom + size), std::align_val_t{kAlignment}, std::nothrow))) {}

    [[nodiscard]] bool IsValid() const { return m_block != nullptr; }
    [[nodiscard]] std::byte* data() { return m_block.get() + m_headroom; }
    [[nodiscard]] char* chars() { return reinterpret_cast<char*>(data()); }
    [[nodiscard]] size_t size() const { return m_size; }
    [[nodiscard]] size_t headroom() const { return m_headroom; }

private:
    struct Free {
        void operator()(std::byte* p) const { ::operator delete (p, std::align_val_t{kAlignment}); }
    };
    static size_t RoundUp(size_t n) { return (n + kAlignment - 1) / kAlignment * kAlignment; }

    size_t m_headroom;
    size_t m_size;
    std::unique_ptr<std::byte, Free> m_block;
};
