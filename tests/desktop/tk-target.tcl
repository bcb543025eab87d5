# A Tk entry for the shortcut tests to convert text in, in a window of the given title. It
# writes the entry's text to REPORT and its selected text to REPORT.selection when they change.
#
#   wish tk-target.tcl TITLE REPORT

lassign $argv title report
wm title . $title
wm geometry . 600x40+50+50
entry .e -textvariable text -width 60
pack .e -fill x
focus .e

proc save {file contents} {
    # Written aside and renamed, so that a reader never sees half a file.
    set out [open $file.part w]
    fconfigure $out -encoding utf-8
    puts -nonewline $out $contents
    close $out
    file rename -force $file.part $file
}

proc selected {} {
    if {![.e selection present]} {
        return ""
    }
    return [string range [.e get] [.e index sel.first] [expr {[.e index sel.last] - 1}]]
}

# Tk tells of no change of an entry's selection: look at both every few milliseconds.
set shown [list "" ""]
proc watch {} {
    global report shown
    set now [list [.e get] [selected]]
    if {$now ne $shown} {
        save $report [lindex $now 0]
        save $report.selection [lindex $now 1]
        set shown $now
    }
    after 10 watch
}

save $report ""
save $report.selection ""
watch
