// Program entry: hands the command line to the application main.
int main(int argc, char** argv) { return 0; }
