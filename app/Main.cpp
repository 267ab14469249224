// The program's main(): hands the command line to the entry routine.
int main()
{
    return 0;
}
