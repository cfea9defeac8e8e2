; Makes a folder, goes into it, prints the current folder and drive, comes back, removes it.
; Exits with 0, or with the number of the step that failed.
org 100h
  mov ah, 39h            ; 1: make WORK
  mov dx, work
  int 21h
  mov bp, 1
  jc fail
  mov ah, 39h            ; 2: again: access denied
  mov dx, work
  int 21h
  mov bp, 2
  jnc fail
  mov ah, 3Bh            ; 3: into it
  mov dx, work
  int 21h
  mov bp, 3
  jc fail
  mov ah, 47h            ; 4: the current folder of the current drive
  xor dl, dl
  mov si, folder
  int 21h
  mov bp, 4
  jc fail
  mov ah, 19h            ; the current drive as a letter
  int 21h
  add al, 'A'
  mov dl, al
  mov ah, 02h
  int 21h
  mov dl, ':'
  int 21h
  mov dl, '\'
  int 21h
  mov si, folder
.show:
  lodsb
  or al, al
  jz .shown
  mov dl, al
  mov ah, 02h
  int 21h
  jmp .show
.shown:
  mov ah, 0Eh            ; 5: an unmounted drive is not taken
  mov dl, 25
  int 21h
  mov ah, 19h
  int 21h
  mov bp, 5
  cmp al, 2
  jne fail
  mov ah, 3Ah            ; 6: the current folder cannot be removed
  mov dx, here
  int 21h
  mov bp, 6
  jnc fail
  mov ah, 3Bh            ; 7: back up, and remove it
  mov dx, up
  int 21h
  mov ah, 3Ah
  mov dx, work
  int 21h
  mov bp, 7
  jc fail
  mov ah, 3Ah            ; 8: a folder that is not there: path not found
  mov dx, work
  int 21h
  mov bp, 8
  jnc fail
  cmp ax, 3
  jne fail
  xor bp, bp
fail:
  mov ax, bp
  mov ah, 4Ch
  int 21h
work db 'WORK', 0
here db '.', 0
up db '..', 0
folder times 64 db 0
