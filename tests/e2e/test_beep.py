"""A BEL byte in displayed text sounds 1000 Hz for 250 ms and draws nothing;
without a sound card it is silence, and the sound library says nothing.

The program's own way to display a BEL: the failure report echoes the
settings line up to its first colon. A settings line "<BEL>COM9:9600" names
port 1 (it does not begin with COM), and a `com1` link that leads nowhere
makes the open fail, whatever serial devices the machine has. SDL's disk
audio driver writes what would be played to a file, in the format the
display opens the device with: signed 16-bit, mono, 48000 samples/s.

No sound card: this machine's own audio (none, on the machines the suites
run on), and SDL's ALSA driver on a card that no machine has."""

import array
import os
import shutil
import sys
import tempfile
import unittest

from rig import field_model as fm
from rig import harness

RATE = 48000
NO_BOARD = {"com1": ("symlink", "no-board-here")}
NO_SOUND_CARD = [{}, {"SDL_AUDIODRIVER": "alsa", "AUDIODEV": "hw:huelink_no_card"}]
REPORT = [" Error opening COM9:",  # the BEL before COM9 draws nothing, moves nothing
          " Check huelink.ini",
          " for COM port number and speed",
          " Check Arduino connection"]


def samples(path):
    a = array.array("h")
    with open(path, "rb") as f:
        data = f.read()
    a.frombytes(data[:len(data) // 2 * 2])
    if sys.byteorder != "little":
        a.byteswap()
    return a


def tone_span(s):
    """(first, last) index of the non-silent samples, or None."""
    loud = [i for i, v in enumerate(s) if v != 0]
    return (loud[0], loud[-1]) if loud else None


def sign_changes(s, first, last):
    changes, sign = 0, 0
    for v in s[first:last + 1]:
        if v:
            now = 1 if v > 0 else -1
            if sign and now != sign:
                changes += 1
            sign = now
    return changes


class BeepTest(unittest.TestCase):
    def test_bel_in_report_sounds_1000_hz_for_250_ms(self):
        audio_dir = tempfile.mkdtemp(prefix="huelink-audio-")
        self.addCleanup(shutil.rmtree, audio_dir, True)
        audio = os.path.join(audio_dir, "beep.raw")
        s = harness.start(self, ini=b"\x07COM9:9600\n", port=False, files=NO_BOARD,
                          extra_env={"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": audio})
        win = s.window()
        win.wait_for_image(fm.text_screen(REPORT), what="the four-line failure report")

        # The tone has been written once silence follows it in the file.
        def tone_written():
            if not os.path.exists(audio):
                return False
            a = samples(audio)
            span = tone_span(a)
            return span is not None and len(a) - 1 - span[1] >= RATE // 50
        harness.wait_until(tone_written, what="a tone followed by silence in %s" % audio)

        win.key("a")  # ends the report's ten-second pause
        self.assertEqual(s.program.wait_exit(), 0)

        a = samples(audio)
        first, last = tone_span(a)
        duration = (last - first + 1) / RATE
        self.assertAlmostEqual(duration, 0.250, delta=0.003)
        frequency = sign_changes(a, first, last) / 2 / duration
        self.assertAlmostEqual(frequency, 1000, delta=10)
        # One tone, not several: no silent gap inside it longer than a few samples.
        longest_gap, run = 0, 0
        for v in a[first:last + 1]:
            run = run + 1 if v == 0 else 0
            longest_gap = max(longest_gap, run)
        self.assertLessEqual(longest_gap, 3)

    def test_without_a_sound_card_a_thousand_bells_are_silent_and_say_nothing(self):
        # Each BEL would otherwise try the sound card again, each try writing
        # the sound library's complaints to stderr, and hold the key back.
        for env in NO_SOUND_CARD:
            with self.subTest(env=env):
                s = harness.start(self, ini=b"\x07" * 1000 + b"COM9:9600\n", port=False, files=NO_BOARD,
                                  extra_env=env)
                win = s.window()
                win.wait_for_image(fm.text_screen(REPORT), what="the four-line failure report")
                win.key("a")
                self.assertEqual(s.program.wait_exit(), 0)
                # Only the program's own two lines on why the port did not open.
                said = s.program.stderr().splitlines()
                self.assertEqual((s.program.stdout(), len(said)), (b"", 2), said)
                self.assertTrue(all(line.startswith(b"huelink: ") for line in said), said)
                self.doCleanups()


if __name__ == "__main__":
    harness.main()
