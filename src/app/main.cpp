#include "app/editor_startup.h"

int main(int argc, char** argv) { return tsw::RunEditor(argc, argv); }
