; Catches Ctrl-C with an INT 23h handler of its own, reads a key with AH=01h (which DOS runs
; again after the handler), and exits with the key, or with 1 when the handler did not run
; exactly once.
org 100h
  mov ax, 2523h
  mov dx, handler
  int 21h
  mov ah, 01h
  int 21h
  cmp byte [count], 1
  jne wrong
  mov ah, 4Ch
  int 21h
wrong:
  mov ax, 4C01h
  int 21h
handler:
  inc byte [cs:count]
  iret
count db 0
