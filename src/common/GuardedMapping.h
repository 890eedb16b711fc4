// A read-only mapping of part of a file that survives the file being cut short by another process
// while it is mapped. Reading a mapped page that then lies wholly beyond the end of the file raises
// SIGBUS; a handler installed with the first mapping puts zero pages in place of the mapping from
// the faulting page on, marks the mapping as cut and lets the reading go on. Its owner asks Cut()
// before it trusts what it read and treats a cut mapping as a failed read. A SIGBUS at any other
// address goes to the handler that was there before (or ends the program as it would have).
#pragma once

#include <cstddef>
#include <cstdint>

namespace tolvane {

class GuardedMapping {
  public:
    GuardedMapping() = default;
    ~GuardedMapping() { Unmap(); }
    GuardedMapping(const GuardedMapping&) = delete;
    GuardedMapping& operator=(const GuardedMapping&) = delete;

    // The size that offsets must be multiples of.
    static std::size_t PageSize();

    // Maps `length` bytes of the file open on `fd` from `offset` (a multiple of PageSize()) in
    // place of the mapping held before; false (and nothing mapped) when the system refuses or all
    // guarded places are taken, so that the caller reads the file instead. A cut seen in the
    // mapping before is kept.
    bool Map(int fd, std::int64_t offset, std::size_t length);
    void Unmap();

    bool Mapped() const { return data_ != nullptr; }
    const std::uint8_t* Data() const { return data_; }
    std::int64_t Offset() const { return offset_; }
    std::size_t Length() const { return length_; }
    // True once a page of a mapping of this object lay beyond the end of the file when it was read
    // (its bytes read as zeros from there on).
    bool Cut() const;

  private:
    const std::uint8_t* data_ = nullptr;
    std::int64_t offset_ = 0;
    std::size_t length_ = 0;
    int slot_ = -1;  // its place in the handler's table
    bool cut_ = false;
};

}  // namespace tolvane
