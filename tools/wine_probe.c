/*
 * wine_probe [EXIT_CODE]: prints VORTANE-WINE-OK and exits with EXIT_CODE
 * (default 0). The test scripts run it to prove that Wine really runs 32-bit
 * programs and hands their exit codes on.
 */
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  puts("VORTANE-WINE-OK");
  return argc > 1 ? atoi(argv[1]) : 0;
}
