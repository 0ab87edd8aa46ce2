// plexar: writes a rectangular array of shifted copies of every figure in
// the exchange file jwc_temp.txt, along the axis through the header's two
// reference points, each scaled by its drawing group.

#include "run/run.h"

int main(int argc, char** argv) {
  process_setup();
  return plexar_main(argc, argv);
}
