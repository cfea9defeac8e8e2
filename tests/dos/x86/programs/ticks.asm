; Reads the date, the time, the DOS version and the BIOS ticks and prints them as numbers
; (year month day, hour minute, version, whether the BIOS data area's ticks match INT 1Ah).
org 100h
  mov ah, 2Ah
  int 21h
  mov ax, cx
  call number
  mov al, dh
  xor ah, ah
  call number
  mov al, dl
  xor ah, ah
  call number
  mov ah, 2Ch
  int 21h
  mov al, ch
  xor ah, ah
  call number
  mov al, cl
  xor ah, ah
  call number
  mov ah, 30h
  int 21h
  xor ah, ah
  call number
  xor ah, ah
  int 1Ah
  push ds
  xor ax, ax
  mov ds, ax
  mov ax, [046Ch]
  pop ds
  sub ax, dx
  call number
  int 20h
; prints AX in decimal and a blank
number:
  push dx
  push cx
  mov cx, 10
  xor bx, bx
.digit:
  xor dx, dx
  div cx
  push dx
  inc bx
  or ax, ax
  jnz .digit
.show:
  pop dx
  add dl, '0'
  mov ah, 02h
  int 21h
  dec bx
  jnz .show
  mov ah, 02h
  mov dl, ' '
  int 21h
  pop cx
  pop dx
  ret
