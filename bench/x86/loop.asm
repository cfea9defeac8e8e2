; A tight loop of 2 x 65536 x 1000 instructions (INC and LOOP), then exit.
org 100h
  mov dx, 1000
outer:
  xor cx, cx
inner:
  inc ax
  loop inner
  dec dx
  jnz outer
  mov ax, 4C00h
  int 21h
