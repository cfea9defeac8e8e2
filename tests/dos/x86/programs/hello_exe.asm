; output: HELLOEXE.EXE
; An MZ program with code and data in different segments: the data segment reaches the
; code only through the relocation of "mov ax, seg data".
  db 'MZ'
  dw (file_end - $$) % 512         ; bytes in the last page
  dw (file_end - $$ + 511) / 512  ; pages
  dw 2                       ; relocations
  dw (header_end - $$) / 16        ; header paragraphs
  dw 0x10                    ; extra paragraphs needed
  dw 0xFFFF                  ; extra paragraphs wanted
  dw stack_para              ; SS
  dw 0x100                   ; SP
  dw 0                       ; checksum
  dw start - code_base       ; IP
  dw 0                       ; CS
  dw relocations - $$        ; relocation table
  dw 0
relocations:
  dw data_fixup + 1 - code_base, 0
  dw far_fixup + 3 - code_base, 0
  align 16, db 0
header_end:

code_base:
start:
data_fixup:
  mov ax, (data_base - code_base) / 16  ; relocated to the data segment
  mov ds, ax
  mov ah, 09h
  mov dx, message - data_base
  int 21h
far_fixup:
  call 0:far_proc - code_base ; relocated to the code segment
  mov ax, 4C2Ah
  int 21h
far_proc:
  mov ah, 09h
  mov dx, second - data_base
  int 21h
  retf
  align 16, db 0
data_base:
message db 'Hello from an EXE!', 13, 10, '$'
second db 'Far call through a relocation', 13, 10, '$'
  align 16, db 0
stack_base:
  times 256 db 0
stack_para equ (stack_base - code_base) / 16
file_end:
