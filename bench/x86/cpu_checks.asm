; CPU checks for choosing the emulator library: each check that fails sets its bit in BP.
org 100h
  xor bp, bp
  ; 1 DAA
  mov al, 79h
  add al, 35h
  daa
  jnc f1
  cmp al, 14h
  je ok1
f1: or bp, 1
ok1:
  ; 2 AAM
  mov al, 47
  aam
  cmp ax, 0407h
  je ok2
  or bp, 2
ok2:
  ; 3 IMUL byte
  mov al, -3
  mov bl, 5
  imul bl
  cmp ax, 0FFF1h
  je ok3
  or bp, 4
ok3:
  ; 4 divide error through the program's INT 0 vector
  xor ax, ax
  mov es, ax
  mov word [es:0], div_handler
  mov [es:2], cs
  mov byte [flag], 0
  mov ax, 10
  xor bl, bl
  div bl
  cmp byte [flag], 1
  je ok4
  or bp, 8
ok4:
  ; 5 program-installed INT 60h
  mov word [es:60h*4], int60
  mov [es:60h*4+2], cs
  xor bx, bx
  int 60h
  cmp bx, 1234h
  je ok5
  or bp, 16
ok5:
  ; 6 backwards REP MOVSB
  push ds
  pop es
  std
  mov si, src+3
  mov di, dst+3
  mov cx, 4
  rep movsb
  cld
  cmp word [dst], 'AB'
  jne f6
  cmp word [dst+2], 'CD'
  je ok6
f6: or bp, 32
ok6:
  ; 7 32-bit registers in real mode
  mov eax, 12345678h
  shr eax, 16
  cmp ax, 1234h
  je ok7
  or bp, 64
ok7:
  ; 8 self-modifying code
  mov byte [patch+1], 42
  jmp short patch
patch:
  mov al, 0
  cmp al, 42
  je ok8
  or bp, 128
ok8:
  ; 9 invalid opcode through the program's INT 6 vector
  xor ax, ax
  mov es, ax
  mov word [es:6*4], ud_handler
  mov [es:6*4+2], cs
  mov byte [flag], 0
  ud2
  cmp byte [flag], 1
  je ok9
  or bp, 256
ok9:
  ; 10 far call and retf into another segment base
  mov ax, cs
  inc ax              ; same code, seen 16 bytes further on
  mov [farptr+2], ax
  mov word [farptr], farproc-16
  call far [farptr]
  cmp dx, 5A5Ah
  je ok10
  or bp, 512
ok10:
  mov ax, bp
  mov [result], ax
  mov ah, 4Ch
  mov al, 0
  int 21h

div_handler:
  mov byte [cs:flag], 1
  push bp
  mov bp, sp
  add word [bp+2], 2   ; skip "div bl" (a fault returns to the instruction)
  pop bp
  iret
ud_handler:
  mov byte [cs:flag], 1
  push bp
  mov bp, sp
  add word [bp+2], 2
  pop bp
  iret
int60:
  mov bx, 1234h
  iret
farproc:
  mov dx, 5A5Ah
  retf
flag db 0
src db 'ABCD'
dst db 0,0,0,0
farptr dd 0
result dw 0
