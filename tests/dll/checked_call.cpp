// The stack-measuring call, in i386 assembly: no compiler-made stack
// adjustment may sit between the two readings of ESP.
#include "checked_call.h"

namespace vortane::testing {

// cdecl: function at 8(%ebp), words at 12, count at 16, stackChange at 20.
// EDI, which every callee preserves, keeps ESP as it was before the pushes.
__attribute__((naked)) int32_t callWithWords(const void*, const uint32_t*, uint32_t, int32_t*) {
  asm("push %ebp\n\t"
      "mov %esp, %ebp\n\t"
      "push %esi\n\t"
      "push %edi\n\t"
      "push %ebx\n\t"
      "mov 12(%ebp), %esi\n\t"
      "mov 16(%ebp), %ecx\n\t"
      "mov %esp, %edi\n\t"
      "1:\n\t"
      "test %ecx, %ecx\n\t"
      "jz 2f\n\t"
      "dec %ecx\n\t"
      "pushl (%esi,%ecx,4)\n\t"
      "jmp 1b\n\t"
      "2:\n\t"
      "call *8(%ebp)\n\t"
      "mov %esp, %ecx\n\t"
      "sub %edi, %ecx\n\t"
      "mov 20(%ebp), %edx\n\t"
      "mov %ecx, (%edx)\n\t"
      "lea -12(%ebp), %esp\n\t"
      "pop %ebx\n\t"
      "pop %edi\n\t"
      "pop %esi\n\t"
      "pop %ebp\n\t"
      "ret");
}

}  // namespace vortane::testing
