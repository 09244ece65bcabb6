/*
 * Keeps heap memory behind a movable handle. Allocate gives a zero-filled block, or an empty
 * handle when it fails. Lock hands out the pointer and counts the locks, and Unlock and Free undo
 * that.
 */
#include "global_block.h"

#include <new>
#include <utility>

// The moved-from handle is left empty, with size and lock count zero, so its destructor and Free
// have nothing left to release.
CGlobalBlock::CGlobalBlock(CGlobalBlock&& other) noexcept
    : m_pData(std::move(other.m_pData)), m_nSize(std::exchange(other.m_nSize, 0)),
      m_nLocks(std::exchange(other.m_nLocks, 0)) {}

CGlobalBlock& CGlobalBlock::operator=(CGlobalBlock&& other) noexcept {
    m_pData = std::move(other.m_pData);
    m_nSize = std::exchange(other.m_nSize, 0);
    m_nLocks = std::exchange(other.m_nLocks, 0);
    return *this;
}

CGlobalBlock::~CGlobalBlock() = default;

CGlobalBlock CGlobalBlock::Allocate(std::size_t size) {
    CGlobalBlock block;
    if (size == 0) return block;
    block.m_pData.reset(new (std::nothrow) unsigned char[size]());
    if (block.m_pData) block.m_nSize = size;
    return block;
}

unsigned char* CGlobalBlock::Lock() {
    if (!m_pData) return nullptr;
    ++m_nLocks;
    return m_pData.get();
}

void CGlobalBlock::Unlock() {
    if (m_nLocks > 0) --m_nLocks;
}

void CGlobalBlock::Free() {
    m_pData.reset();
    m_nSize = 0;
    m_nLocks = 0;
}
