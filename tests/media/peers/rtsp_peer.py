#!/usr/bin/python3
"""RTSP test peer: GStreamer's RTSP server on 127.0.0.1, TCP interleaved
only, serving the H.264 and AAC tracks of an MP4 file at /live.

usage: rtsp_peer.py FILE.mp4
Prints "port N" once it listens; runs until killed.
"""
import sys

import gi

gi.require_version("Gst", "1.0")
gi.require_version("GstRtsp", "1.0")
gi.require_version("GstRtspServer", "1.0")
from gi.repository import GLib, Gst, GstRtsp, GstRtspServer  # noqa: E402


def main():
    Gst.init(None)
    server = GstRtspServer.RTSPServer()
    server.set_address("127.0.0.1")
    server.set_service("0")
    factory = GstRtspServer.RTSPMediaFactory()
    factory.set_launch(
        "( filesrc location=%s ! qtdemux name=d "
        "d.video_0 ! queue ! rtph264pay name=pay0 pt=96 config-interval=-1 "
        "d.audio_0 ! queue ! rtpmp4gpay name=pay1 pt=97 )" % sys.argv[1])
    factory.set_protocols(GstRtsp.RTSPLowerTrans.TCP)
    factory.set_shared(False)
    server.get_mount_points().add_factory("/live", factory)
    if server.attach(None) == 0:
        sys.exit("cannot listen")
    print("port %d" % server.get_bound_port(), flush=True)
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
