; FCB basics: parse a name, create, write two records, close, open, read one back, find it,
; delete it. Exits with 0, or with the number of the first step that failed.
org 100h
  mov si, name           ; 1: parse "NOTES.TXT" into the FCB
  mov di, fcb
  mov ax, 2901h
  int 21h
  mov bp, 1
  cmp al, 0
  jne fail
  mov ah, 1Ah            ; the records come from and go to buf
  mov dx, buf
  int 21h
  mov ah, 16h            ; 2: create
  mov dx, fcb
  int 21h
  mov bp, 2
  or al, al
  jnz fail
  mov byte [buf], 'A'
  mov ah, 15h            ; 3: two records of 128 bytes
  mov dx, fcb
  int 21h
  mov bp, 3
  or al, al
  jnz fail
  mov byte [buf], 'B'
  mov ah, 15h
  mov dx, fcb
  int 21h
  or al, al
  jnz fail
  mov ah, 10h            ; 4: close
  mov dx, fcb
  int 21h
  mov bp, 4
  or al, al
  jnz fail
  mov ah, 0Fh            ; 5: open: 256 bytes
  mov dx, fcb
  int 21h
  mov bp, 5
  or al, al
  jnz fail
  cmp word [fcb+10h], 256
  jne fail
  mov ah, 14h            ; 6: the first record is A's
  mov dx, fcb
  int 21h
  mov bp, 6
  or al, al
  jnz fail
  cmp byte [buf], 'A'
  jne fail
  mov ah, 14h            ; 7: then B's, then the end
  mov dx, fcb
  int 21h
  mov bp, 7
  cmp byte [buf], 'B'
  jne fail
  mov ah, 14h
  mov dx, fcb
  int 21h
  cmp al, 1
  jne fail
  mov ah, 10h
  mov dx, fcb
  int 21h
  mov si, pattern        ; 8: find ????????.TXT: NOTES    TXT in the DTA
  mov di, search
  mov ax, 2901h
  int 21h
  mov ah, 11h
  mov dx, search
  int 21h
  mov bp, 8
  or al, al
  jnz fail
  cmp word [buf+1], 'NO'
  jne fail
  cmp word [buf+9], 'TX'
  jne fail
  mov ah, 12h            ; 9: nothing more
  mov dx, search
  int 21h
  mov bp, 9
  cmp al, 0FFh
  jne fail
  mov ah, 13h            ; 10: delete; then it cannot be opened
  mov dx, fcb
  int 21h
  mov bp, 10
  or al, al
  jnz fail
  mov ah, 0Fh
  mov dx, fcb
  int 21h
  cmp al, 0FFh
  jne fail
  xor bp, bp
fail:
  mov ax, bp
  mov ah, 4Ch
  int 21h
name db 'NOTES.TXT', 0
pattern db '*.TXT', 0
fcb times 37 db 0
search times 37 db 0
buf times 128 db 0
