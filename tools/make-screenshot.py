"""Takes the screenshot that the AppStream file shows (packaging/screenshot.png):
the real program under Xvfb and openbox, its port a pseudo-terminal, after one
click, its client area read back from the X server.

    PYTHONPATH=tests python3 tools/make-screenshot.py --program build/huelink
"""

import argparse
import os
import subprocess

from rig import field_model as fm
from rig import harness

HERE = os.path.dirname(os.path.abspath(__file__))
OUTPUT = os.path.join(HERE, "..", "packaging", "screenshot.png")

# A bright green-blue point, so that the readout shows a colour worth sending.
CLICK = (520, 40)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--output", default=OUTPUT)
    args = parser.parse_args()
    x = harness.XServer()
    port = harness.PtyPort()
    program = harness.Program(x.env, program=os.path.abspath(args.program), port=port)
    try:
        win = harness.find_window(x, program)
        win.activate()
        win.wait_for_image(fm.colour_field(), harness.DEADLINE, "the whole colour field")
        win.click_at(*CLICK)
        text = fm.colour_text(fm.field_colour(*CLICK)).encode()
        port.wait_for(lambda data: text + b"\n" in data, what="the click's message")
        # The readout is drawn before the message is sent; one presentation
        # interval later it is on screen.
        harness.wait_until(lambda: win.pixels().data[:96 * 3] != bytes(fm.colour_field()[:96 * 3]),
                           what="the readout")
        ppm = os.path.join(program.folder, "shot.ppm")
        with open(ppm, "wb") as f:
            image = win.pixels()
            f.write(b"P6\n%d %d\n255\n" % (image.width, image.height) + image.data)
        subprocess.run(["/usr/bin/convert", ppm, "-strip", os.path.abspath(args.output)], check=True)
        print("wrote", os.path.abspath(args.output))
    finally:
        program.stop()
        port.close()
        x.close()


if __name__ == "__main__":
    main()
