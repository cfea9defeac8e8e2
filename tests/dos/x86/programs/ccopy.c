/* Copies the file named first to the file named second with the C library, counts the
   bytes, and says how many. Exits with 1 when a file cannot be opened. */
#include <stdio.h>

int main(argc, argv)
int argc;
char** argv;
{
  FILE* in;
  FILE* out;
  char buffer[100];
  long total = 0;
  int n;
  if (argc != 3) {
    printf("usage: CCOPY from to\n");
    return 2;
  }
  in = fopen(argv[1], "rb");
  if (in == 0) {
    printf("cannot open %s\n", argv[1]);
    return 1;
  }
  out = fopen(argv[2], "wb");
  if (out == 0) {
    printf("cannot create %s\n", argv[2]);
    return 1;
  }
  while ((n = fread(buffer, 1, sizeof buffer, in)) > 0) {
    fwrite(buffer, 1, n, out);
    total += n;
  }
  fclose(in);
  fclose(out);
  printf("%ld bytes copied\n", total);
  return 0;
}
