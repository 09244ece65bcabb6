#pragma once

#include <cstddef>
#include <memory>

// A movable, zero-initialised memory block referred to by a handle, locked for access and
// unlocked afterwards; an empty handle stands for a failed allocation.
class CGlobalBlock {
  public:
    CGlobalBlock() = default;
    CGlobalBlock(CGlobalBlock&& other) noexcept;
    CGlobalBlock& operator=(CGlobalBlock&& other) noexcept;
    CGlobalBlock(const CGlobalBlock&) = delete;
    CGlobalBlock& operator=(const CGlobalBlock&) = delete;
    ~CGlobalBlock();

    // Gives an empty handle when the block cannot be had (also for a size of 0).
    static CGlobalBlock Allocate(std::size_t size);

    explicit operator bool() const { return m_pData != nullptr; }
    std::size_t Size() const { return m_nSize; }
    int LockCount() const { return m_nLocks; }

    unsigned char* Lock();
    void Unlock();
    void Free();

    // Keeps the block locked for one scope.
    class CLock {
      public:
        explicit CLock(CGlobalBlock& block) : m_block(block), m_pData(block.Lock()) {}
        CLock(const CLock&) = delete;
        CLock& operator=(const CLock&) = delete;
        ~CLock() {
            if (m_pData) m_block.Unlock();
        }
        unsigned char* Data() const { return m_pData; }

      private:
        CGlobalBlock& m_block;
        unsigned char* m_pData;
    };

  private:
    std::unique_ptr<unsigned char[]> m_pData;
    std::size_t m_nSize = 0;
    int m_nLocks = 0;
};
