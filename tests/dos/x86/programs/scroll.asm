; Scrolls with INT 10h, reads a cell back and asks for the mode. Exits with 0, or with the
; number of the step that failed.
org 100h
  mov ax, 0B800h
  mov es, ax
  mov word [es:0], 0741h         ; A at row 0
  mov word [es:160], 0742h       ; B at row 1
  mov ax, 0601h                  ; 1: the whole screen up one row, new row in 17h
  mov bh, 17h
  xor cx, cx
  mov dx, 184Fh
  int 10h
  mov bp, 1
  cmp word [es:0], 0742h
  jne fail
  cmp word [es:24*160], 1720h
  jne fail
  mov ax, 0701h                  ; 2: rows 0-1, columns 0-9 down one row, new row in 4Eh
  mov bh, 4Eh
  xor cx, cx
  mov dx, 0109h
  int 10h
  mov bp, 2
  cmp word [es:0], 4E20h
  jne fail
  cmp word [es:160], 0742h
  jne fail
  mov ah, 02h                    ; 3: the cell at row 1, column 0 read back
  xor bh, bh
  mov dx, 0100h
  int 10h
  mov ah, 08h
  int 10h
  mov bp, 3
  cmp ax, 0742h
  jne fail
  mov ah, 0Fh                    ; 4: mode 3, 80 columns, page 0
  int 10h
  mov bp, 4
  cmp ax, 5003h
  jne fail
  or bh, bh
  jnz fail
  xor bp, bp
fail:
  mov ax, bp
  mov ah, 4Ch
  int 21h
