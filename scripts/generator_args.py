"""The command line every image generator of scripts/ shares: one optional output folder.

Unknown options are refused with the usage (so `--help` prints it instead of becoming a folder).
"""
import argparse


def output_folder(description, default):
    parser = argparse.ArgumentParser(description=description,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    if default is None:
        parser.add_argument("folder", help="the folder the images are written to")
    else:
        parser.add_argument("folder", nargs="?", default=default,
                            help="the folder the images are written to (default: %(default)s)")
    return parser.parse_args().folder
