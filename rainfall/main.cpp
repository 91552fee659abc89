/*
 * Starts the rainfall node program with its window and icon.
 */
#include "embedded/rainfall_icon.h"
#include "node/Program.h"
#include "rainfall/Unit1.h"

int main(int argc, char** argv) {
    return node::RunNodeProgram(argc, argv, rainfall::Form1, embedded::rainfall_icon());
}
