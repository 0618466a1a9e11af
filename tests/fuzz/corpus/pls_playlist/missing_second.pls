[PLAYLIST]
numberofentries=2
file1=http://x/1
bitrate1=32
