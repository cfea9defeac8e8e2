; Walks the memory services and exits with 0 when each answered as DOS does, else with the
; number of the first check that failed.
org 100h
  mov ah, 48h            ; 1: a .COM owns all memory, so nothing is free
  mov bx, 10h
  int 21h
  mov bp, 1
  jnc fail
  mov ah, 4Ah            ; 2: shrink to 4K
  mov bx, 100h
  push cs
  pop es
  int 21h
  mov bp, 2
  jc fail
  mov ah, 48h            ; 3: too much: error 8 and the largest block in BX
  mov bx, 0FFFFh
  int 21h
  mov bp, 3
  jnc fail
  cmp ax, 8
  jne fail
  cmp bx, 1000h
  jb fail
  mov ah, 48h            ; 4: a block of 16K
  mov bx, 400h
  int 21h
  mov bp, 4
  jc fail
  mov es, ax
  mov word [es:0], 1234h
  mov ah, 4Ah            ; 5: grow it
  mov bx, 800h
  int 21h
  mov bp, 5
  jc fail
  mov ah, 49h            ; 6: free it
  int 21h
  mov bp, 6
  jc fail
  mov ax, cs             ; 7: free what is no block: error 9
  inc ax
  mov es, ax
  mov ah, 49h
  int 21h
  mov bp, 7
  jnc fail
  cmp ax, 9
  jne fail
  xor bp, bp
fail:
  mov ax, bp
  mov ah, 4Ch
  int 21h
